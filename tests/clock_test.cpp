#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/constants.h"
#include "game/pace.h"
#include "headless_fixture.h"
#include "platform/keyboard.h"

// The waits keep their rules (reading bound, "greater than target") but
// sleep between readings instead of spinning.
class ClockTest : public HeadlessTest {};

// The waits compare whole-millisecond readings: each ends when the clock
// first reads more than its target, at the start of the millisecond after
// it, wherever in its millisecond the wait began.
TEST_F(ClockTest, DelayEndsAtTheFirstWholeMillisecondPastTheTarget) {
    for (int16_t n : {0, 4, 60, 100}) {
        host().idle_until_us(host().now_us() + 300);  // a third into a millisecond
        const int32_t start = elapsed_ms();
        delay_ms(n);
        // A reading costs the headless clock a microsecond.
        const int64_t boundary_us = ms_to_host_us(start + n + 1);
        EXPECT_GE(host().now_us(), boundary_us) << "n=" << n;
        EXPECT_LE(host().now_us(), boundary_us + 2) << "n=" << n;
        EXPECT_EQ(elapsed_ms() - start, n + 1) << "n=" << n;
    }
}

// delay_ms (0) is no wait of 0: it lasts until the millisecond changes.
TEST_F(ClockTest, DelayOfZeroWaitsForTheNextMillisecond) {
    host().idle_until_us(7250);
    const int32_t start = elapsed_ms();
    ASSERT_EQ(start, 7);
    delay_ms(0);
    EXPECT_GE(host().now_us(), 8000);
    EXPECT_LE(host().now_us(), 8002);
    EXPECT_EQ(elapsed_ms(), 8);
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
        EXPECT_EQ(elapsed_ms() - game.pace_base, c.pace + 1) << "level=" << c.level;
    }
}

TEST_F(ClockTest, BackToBackPaceTicksLastThePaceAndOneMillisecond) {
    game.level = 4;
    const int64_t first = host().now_us();
    for (int tick = 0; tick < 100; ++tick) {
        game.pace_base = elapsed_ms();
        wait_pace();
    }
    // Each tick ends when the clock first reads more than pace_base + 50.
    EXPECT_NEAR(static_cast<double>(host().now_us() - first), 100 * 51 * 1000.0, 300.0);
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

// A clock that reads a given list of host times, one a reading, and does
// not move while the waits idle.
class ListedClockHost : public tovlak::HeadlessHost {
public:
    explicit ListedClockHost(std::vector<int64_t> times) : times_(std::move(times)) {}
    int64_t monotonic_us() override { return times_[std::min(next_++, times_.size() - 1)]; }
    void idle_until_us(int64_t) override {}
    size_t taken() const { return next_; }

private:
    std::vector<int64_t> times_;
    size_t next_ = 0;
};

// Right at the boundary: a reading equal to the target, even at the end of
// its millisecond, does not end a wait; the first reading of the next
// millisecond does.
TEST(ClockBoundary, AReadingEqualToTheTargetWaitsOnAndTheNextOneEnds) {
    // start_clock, then delay_ms (4) from a start reading of 10: target 14.
    ListedClockHost delay({0, 10'000, 13'999, 14'000, 14'999, 15'000, 99'000});
    tovlak::set_host(&delay);
    start_clock();
    delay_ms(4);
    EXPECT_EQ(delay.taken(), 6u) << "ended before the reading of 15 ms";
    tovlak::set_host(nullptr);

    // delay_ms (0) from a reading of 3 waits for the reading of 4.
    ListedClockHost zero({0, 3'000, 3'001, 3'999, 4'000, 99'000});
    tovlak::set_host(&zero);
    start_clock();
    delay_ms(0);
    EXPECT_EQ(zero.taken(), 5u);
    tovlak::set_host(nullptr);

    // A pace of 50 from pace_base 100: 150 waits on, 151 ends.
    ListedClockHost pace({0, 120'000, 150'000, 150'999, 151'000, 99'000'000});
    tovlak::set_host(&pace);
    start_clock();
    game.level = 4;
    game.pace_base = 100;
    wait_pace();
    EXPECT_EQ(pace.taken(), 5u);
    tovlak::set_host(nullptr);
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
