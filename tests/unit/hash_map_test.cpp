// Erasing from the open-addressing map shifts the later members of a probe run
// back; each case is a run of colliding keys in a 16-slot array (a key below
// 2^32 has its home slot at key mod 16).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "search/hash_map.h"

using namespace quintet;

namespace {

struct EraseCase {
    const char* name;
    std::vector<uint64_t> keys;  // stored in this order, each with the value key + 1
    uint64_t erased;
};

const EraseCase EraseCases[] = {
    // 19 sits in 3's slot's neighbour, and 4 (home 4) behind it: once 19 moves into the
    // freed slot 3, the slot it leaves is 4's home, and 4 must move into it.
    {"later entry's home is the freed slot", {3, 19, 4}, 3},
    // The same across the end of the array: homes 15, 15, 15 and 0 in slots 15, 0, 1, 2.
    {"run wraps past the last slot", {15, 31, 47, 16}, 15},
    // 5 sits in its own home slot behind the run and must stay there.
    {"entry at home stays", {3, 19, 5}, 3},
    // Erasing from the middle of a run and its end.
    {"middle of a run", {3, 19, 35, 51}, 19},
    {"end of a run", {3, 19, 35}, 35},
    {"absent key", {3, 19}, 35},
    {"key 0 beside the array", {0, 16, 32}, 0},
};

TEST(HashMap, EraseKeepsEveryOtherKeyFindable) {
    for (const EraseCase& c : EraseCases) {
        SCOPED_TRACE(c.name);
        HashMap<uint64_t> map;
        for (const uint64_t key : c.keys) map.store(key, key + 1);
        map.erase(c.erased);
        EXPECT_EQ(map.find(c.erased), nullptr);
        size_t left = 0;
        for (const uint64_t key : c.keys) {
            if (key == c.erased) continue;
            ++left;
            const uint64_t* value = map.find(key);
            ASSERT_NE(value, nullptr) << "key " << key << " lost";
            EXPECT_EQ(*value, key + 1);
        }
        EXPECT_EQ(map.size(), left);
    }
}

}  // namespace
