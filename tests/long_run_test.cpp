// The millisecond clock is 32 bits wide, as the game's own time fields are:
// a run past 24.8 days wraps it round to negative readings, and one past
// 49.7 days back through 0. Waits and whole games across those moments take
// the time and the clock readings they take in the first minutes (in the
// sanitizer build, without a signed overflow).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "game/pace.h"
#include "game/play_loop.h"
#include "game/trace.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "platform/keyboard.h"

namespace {

constexpr int64_t day_ms = 24LL * 3600 * 1000;
constexpr int64_t to_negative_ms = (int64_t{1} << 31);  // the first negative reading
constexpr int64_t to_zero_ms = (int64_t{1} << 32);      // the readings come round to 0

// Clock ages (milliseconds since the clock was started) to run at: the
// first minutes, and just before each turn of the 32-bit count.
struct Age {
    const char* name;
    int64_t ms;
};
const Age ages[] = {
    {"fresh", 0},
    {"before_negative", to_negative_ms - 3000},
    {"before_zero", to_zero_ms - 3000},
    {"a_year", 365 * day_ms + 17},
};

class LongRun : public HeadlessTest, public ::testing::WithParamInterface<Age> {
protected:
    // What a wait did: host time it took, clock readings and sleeps.
    struct Cost {
        int64_t us;
        uint64_t readings;
        uint64_t sleeps;
        bool operator==(const Cost&) const = default;
    };
    Cost measure(const std::function<void()>& wait) {
        const int64_t t = host().now_us();
        const uint64_t r = clock_readings(), s = host().idle_calls();
        wait();
        return {host().now_us() - t, clock_readings() - r, host().idle_calls() - s};
    }
    // The same wait on a fresh clock and begun lead_ms before the age under
    // test (3 s on from the clock ages above: across the turn).
    void expect_same_cost(const char* what, int64_t lead_ms, const std::function<void()>& wait) {
        start_clock_at(0);
        const Cost fresh = measure(wait);
        start_clock_at(GetParam().ms + 3000 - lead_ms);
        const Cost aged = measure(wait);
        EXPECT_EQ(aged.us, fresh.us) << what;
        EXPECT_EQ(aged.readings, fresh.readings) << what;
        EXPECT_EQ(aged.sleeps, fresh.sleeps) << what;
        EXPECT_LT(aged.readings, 10u) << what << ": the wait spins";
    }
};

}  // namespace

TEST_P(LongRun, WaitsAcrossTheTurnOfTheCountKeepTheirLength) {
    for (int16_t n : {0, 5, 100}) expect_same_cost("delay_ms", n / 2, [n] { delay_ms(n); });
    expect_same_cost("negative delay_ms", 0, [] { delay_ms(-5); });
    for (int16_t level : {0, 4}) {
        expect_same_cost("wait_pace", 20, [level] {
            game.level = level;
            game.pace_base = elapsed_ms();
            wait_pace();
        });
    }
    // Five seconds of waiting for a key that never comes.
    expect_same_cost("wait_key_seconds", 3000, [] { EXPECT_EQ(wait_key_seconds(5), -1); });
    // Nothing passes before a moment still to come.
    start_clock_at(GetParam().ms);
    const int32_t now = elapsed_ms();
    EXPECT_TRUE(ms_later(ms_after(now, 1), now));
    EXPECT_FALSE(ms_later(now, ms_after(now, 1)));
    EXPECT_EQ(ms_to_host_us(ms_after(now, 250)) - ms_to_host_us(now), 250000);
}

// A demonstration game that crosses the turn of the count plays as one
// started on a fresh clock: the same trace, the same picture, the same time.
TEST_P(LongRun, AGameAcrossTheTurnOfTheCountPlaysAsOnAFreshClock) {
    auto play = [&](int64_t age_ms, std::string& trace, int64_t& took_us) {
        start(adapter_vga);
        host().set_no_more_input(true);
        start_clock_at(age_ms);
        game.demo_mode = -1;
        game.level = 5;
        set_trace_sink(&trace);
        const int64_t t = host().now_us();
        try {
            play_game();
        } catch (const tovlak::ProgramExit&) {
        }
        set_trace_sink(nullptr);
        took_us = host().now_us() - t;
    };
    std::string fresh_trace, aged_trace;
    int64_t fresh_us = 0, aged_us = 0;
    play(0, fresh_trace, fresh_us);
    const std::vector<uint8_t> fresh_picture = framebuffer.pixels;
    play(GetParam().ms, aged_trace, aged_us);
    ASSERT_NE(fresh_trace.find("end result"), std::string::npos) << fresh_trace;
    EXPECT_GT(fresh_us, 3'000'000) << "the game must outlast the 3 s to the turn";
    EXPECT_EQ(aged_trace, fresh_trace);
    EXPECT_EQ(aged_us, fresh_us);
    EXPECT_TRUE(framebuffer.pixels == fresh_picture) << "the last pictures differ";
}

namespace {
// Named in test names and failures by its name, not its bytes.
void PrintTo(const Age& c, std::ostream* out) { *out << c.name; }
}  // namespace

INSTANTIATE_TEST_SUITE_P(Ages, LongRun, ::testing::ValuesIn(ages),
                         [](const ::testing::TestParamInfo<Age>& info) { return std::string(info.param.name); });
