/*
 * Fails when the build hands the tests an empty engine path.
 */
#include <gtest/gtest.h>
TEST(EngineSmoke, PathKnown) { EXPECT_STRNE(QUINTET_ENGINE_PATH, ""); }
