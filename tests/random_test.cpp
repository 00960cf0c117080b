#include <gtest/gtest.h>

#include "platform/random.h"

TEST(Random, FirstValueFromStateOneIs41) {
    set_random_state(1);
    EXPECT_EQ(next_random(), 41);
}

// From state 1 the generator gives 41, 18467, 6334, 26500, 19169, 15724,
// 11478, 29358; each draw below n is n times the value, divided by 32768.
TEST(Random, RandomBelowScalesOneValueEachDraw) {
    struct Case { int16_t n, r; };
    const Case draws[] = {{100, 0}, {148, 83}, {15, 2}, {8, 6}, {1, 0}, {32767, 15723}, {11, 3}, {23, 20}};
    set_random_state(1);
    for (const Case& c : draws) EXPECT_EQ(random_below(c.n), c.r) << "n=" << c.n;
    EXPECT_EQ(random_state(), 0x72AE7869u) << "one step per draw";
}

TEST(Random, SeedClearsTheUpperHalf) {
    set_random_state(0xDEAD0000u);
    seed_random(0xFFFF);
    EXPECT_EQ(random_state(), 0xFFFFu);
}
