#include <gtest/gtest.h>

#include "test_support.h"

using namespace quintet;

TEST(PositionSmoke, PlaysMoves) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7 7,8");
    EXPECT_EQ(pos.move_count, 2);
}
