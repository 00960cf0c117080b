#include <gtest/gtest.h>

#include "game/constants.h"
#include "game/pace.h"
#include "headless_fixture.h"
#include "platform/keyboard.h"

// The waits keep their rules (reading bound, "greater than target") but
// sleep between readings instead of spinning.
class ClockTest : public HeadlessTest {};

// The waits read the clock to the microsecond, so they end just past their
// millisecond and a run of them does not drift.
TEST_F(ClockTest, DelayEndsAtTheFirstReadingPastTheTarget) {
    for (int16_t n : {0, 4, 60, 100}) {
        int32_t start = elapsed_ms();
        int64_t target_us = ms_to_host_us(start + n);
        delay_ms(n);
        EXPECT_GT(host().now_us(), target_us) << "n=" << n;
        EXPECT_LE(host().now_us(), target_us + 3) << "n=" << n;
        EXPECT_EQ(elapsed_ms() - start, n) << "n=" << n;
    }
}

TEST_F(ClockTest, NegativeDelayReturnsAfterOneReading) {
    uint64_t before = clock_readings();
    int64_t t = host().now_us();
    delay_ms(-5);
    EXPECT_EQ(clock_readings() - before, 1u);
    EXPECT_EQ(host().idle_calls(), 0u);
    EXPECT_LT(host().now_us() - t, 1000);
}

TEST_F(ClockTest, PaceForEachLevel) {
    struct Case { int16_t level; int32_t pace; };
    for (Case c : {Case{0, 170}, Case{1, 140}, Case{2, 110}, Case{3, 80}, Case{4, 50}, Case{12, 50}}) {
        EXPECT_EQ(pace_for_level(c.level), c.pace) << "level=" << c.level;
        game.level = c.level;
        game.pace_base = elapsed_ms();
        wait_pace();
        EXPECT_EQ(elapsed_ms() - game.pace_base, c.pace) << "level=" << c.level;
    }
}

TEST_F(ClockTest, BackToBackPaceTicksKeepTheirLength) {
    game.level = 4;
    int64_t first = host().now_us();
    for (int tick = 0; tick < 100; ++tick) {
        game.pace_base = elapsed_ms();
        wait_pace();
    }
    // 100 ticks of 50 ms: not 100 x 51 ms, as whole-millisecond readings give.
    EXPECT_NEAR(static_cast<double>(host().now_us() - first), 5000000.0, 1000.0);
}

TEST_F(ClockTest, PaceAlreadyOverReturnsAfterOneReading) {
    game.level = 4;
    game.pace_base = elapsed_ms();
    host().idle_until_us(host().now_us() + 60000);
    uint64_t before = clock_readings();
    wait_pace();
    EXPECT_EQ(clock_readings() - before, 1u);
}

TEST_F(ClockTest, WaitsMakeAHandfulOfReadingsNotThousands) {
    game.level = 4;
    game.pace_base = elapsed_ms();
    uint64_t readings = clock_readings();
    uint64_t idles = host().idle_calls();
    wait_pace();
    EXPECT_LE(clock_readings() - readings, 5u);
    EXPECT_LE(host().idle_calls() - idles, 3u);

    readings = clock_readings();
    idles = host().idle_calls();
    int32_t start = elapsed_ms();
    EXPECT_EQ(wait_key_seconds(1), -1);
    EXPECT_GE(elapsed_ms() - start, 1000);
    EXPECT_LE(elapsed_ms() - start, 1001);
    EXPECT_LE(clock_readings() - readings, 8u);
    EXPECT_LE(host().idle_calls() - idles, 3u);
}

// A clock that never moves: the reading bound still ends the wait.
class FrozenHost : public tovlak::HeadlessHost {
public:
    int64_t monotonic_us() override { return 0; }
    void idle_until_us(int64_t) override {}
};

TEST(ClockBound, AStoppedClockEndsAfter1500Readings) {
    FrozenHost h;
    tovlak::set_host(&h);
    start_clock();
    uint64_t before = clock_readings();
    delay_ms(10);
    EXPECT_EQ(clock_readings() - before, 1501u);
    game.level = 1;
    game.pace_base = 0;
    before = clock_readings();
    wait_pace();
    EXPECT_EQ(clock_readings() - before, 1501u);
    tovlak::set_host(nullptr);
}
