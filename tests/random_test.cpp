#include <gtest/gtest.h>

#include "platform/random.h"

TEST(Random, FirstValueFromStateOneIs41) {
    set_random_state(1);
    EXPECT_EQ(next_random(), 41);
}

TEST(Random, RandomBelowIsProductShiftedAndTakesOneStep) {
    struct Case { int16_t n; };
    for (Case c : {Case{1}, Case{8}, Case{100}, Case{148}, Case{32767}}) {
        set_random_state(12345);
        int16_t raw = next_random();
        uint32_t after_one = random_state();
        set_random_state(12345);
        int16_t r = random_below(c.n);
        EXPECT_EQ(r, (int32_t{c.n} * raw) >> 15) << "n=" << c.n;
        EXPECT_EQ(random_state(), after_one) << "n=" << c.n;
        EXPECT_GE(r, 0);
        EXPECT_LT(r, c.n);
    }
}

TEST(Random, SeedClearsTheUpperHalf) {
    set_random_state(0xDEAD0000u);
    seed_random(0xFFFF);
    EXPECT_EQ(random_state(), 0xFFFFu);
}
