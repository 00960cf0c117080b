/*
 * Drives ControllerKeys with made-up times and inputs and compares the keystrokes it appends to a
 * vector. A press gives its keystroke at once; held directions give more when advance() is called
 * at or after next_repeat_us(), and release() or release_all() ends that. No real clock or
 * controller takes part, so each test states its own times. The output vector is appended to and
 * not cleared, so the expected lists hold everything since the start of the test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "host/controller_map.h"

using tovlak::ControllerKeys;
using tovlak::PadInput;
using tovlak::PadKeystroke;
using tovlak::RepeatTiming;

namespace {
// A keystroke carries either a character in its first member or a key code in its second, with the
// other 0; both 0 means the input has no key.
constexpr PadKeystroke up{0, 72}, down{0, 80}, left{0, 75}, page_down{0, 81};
constexpr PadKeystroke space{' ', 0}, r{'r', 0}, enter{13, 0}, escape{27, 0}, nothing{0, 0};
// Times are in microseconds, so 500 * ms is half a second.
constexpr int64_t ms = 1000;
}  // namespace

TEST(ControllerMap, EachInputStandsForTheKeyOfItsAction) {
    struct Case {
        PadInput input;
        PadKeystroke key;
        bool repeats;
    } cases[] = {
        {PadInput::dpad_up, up, true},           {PadInput::dpad_down, down, true},
        {PadInput::stick_up, up, true},          {PadInput::stick_down, down, true},
        {PadInput::dpad_left, left, false},      {PadInput::left_shoulder, left, false},
        {PadInput::a, space, false},             {PadInput::x, r, false},
        {PadInput::y, r, false},                 {PadInput::start, enter, false},
        {PadInput::back, escape, false},         {PadInput::right_shoulder, page_down, false},
        {PadInput::b, nothing, false},           {PadInput::dpad_right, nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.input));
        EXPECT_EQ(tovlak::pad_keystroke(c.input), c.key);
        EXPECT_EQ(tovlak::pad_input_repeats(c.input), c.repeats);
        // A new object for each input keeps an earlier press from being held. An input without a
        // key must append nothing, not an empty keystroke.
        ControllerKeys pad;
        std::vector<PadKeystroke> out;
        pad.press(c.input, 0, out);
        EXPECT_EQ(out, c.key == nothing ? std::vector<PadKeystroke>{} : std::vector<PadKeystroke>{c.key});
    }
}

TEST(ControllerMap, AHeldDirectionRepeatsOnTheKeyboardsBeatUntilReleased) {
    ControllerKeys pad(RepeatTiming{500 * ms, 100 * ms});
    std::vector<PadKeystroke> out;
    pad.press(PadInput::dpad_down, 1000 * ms, out);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(pad.next_repeat_us(), 1500 * ms);
    pad.advance(1499 * ms, out);
    EXPECT_EQ(out.size(), 1u) << "no repeat before the delay";
    // The beats fall at 1500, 1600 and 1700, so the calls at 1550 and 1799 add nothing: one press
    // and three repeats make four.
    for (int64_t t : {1500, 1550, 1600, 1700, 1799}) pad.advance(t * ms, out);
    EXPECT_EQ(out, (std::vector<PadKeystroke>{down, down, down, down}));
    EXPECT_EQ(pad.next_repeat_us(), 1800 * ms);
    pad.release(PadInput::dpad_down);
    pad.advance(5000 * ms, out);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(pad.next_repeat_us(), INT64_MAX);
}

TEST(ControllerMap, AHostThatLookedAwayGetsOneRepeatOnTheSameBeat) {
    ControllerKeys pad(RepeatTiming{500 * ms, 100 * ms});
    std::vector<PadKeystroke> out;
    pad.press(PadInput::stick_up, 0, out);
    pad.advance(2050 * ms, out);
    // The beats from 500 to 2000 have all passed, yet only one repeat comes out. The next is due
    // at 2100, on the old beat, and not at 2150, one interval after the late call.
    EXPECT_EQ(out, (std::vector<PadKeystroke>{up, up}));
    EXPECT_EQ(pad.next_repeat_us(), 2100 * ms);
}

TEST(ControllerMap, ButtonsGiveOneKeystrokePerPressHoweverLongHeld) {
    ControllerKeys pad;
    std::vector<PadKeystroke> out;
    pad.press(PadInput::a, 0, out);
    pad.press(PadInput::a, 10 * ms, out);  // a duplicated press event
    pad.advance(10'000 * ms, out);
    EXPECT_EQ(out, std::vector<PadKeystroke>{space});
    pad.release(PadInput::a);
    pad.press(PadInput::a, 10'001 * ms, out);
    EXPECT_EQ(out, (std::vector<PadKeystroke>{space, space}));
}

TEST(ControllerMap, TheStickCountsOnePushAndMustComeBackInsideTheDeadZone) {
    ControllerKeys pad(RepeatTiming{500 * ms, 100 * ms});
    std::vector<PadKeystroke> out;
    int64_t t = 0;
    // Each call moves the time on by only 1 ms, so the 500 ms delay is never reached and every
    // keystroke here comes from a push.
    auto axis = [&](int v) { pad.stick_axis(v, t += ms, out); };
    axis(tovlak::stick_dead_zone + 100);  // a drift past the dead zone is no push
    EXPECT_TRUE(out.empty());
    axis(tovlak::stick_push_threshold);
    axis(32767);
    // Below the push threshold but still outside the dead zone, the push stays held, so crossing
    // the threshold again gives no second keystroke.
    axis(tovlak::stick_push_threshold - 1);  // wobbling near the edge
    axis(tovlak::stick_push_threshold + 1);
    EXPECT_EQ(out, std::vector<PadKeystroke>{down});
    axis(tovlak::stick_dead_zone - 1);
    EXPECT_FALSE(pad.held(PadInput::stick_down));
    axis(tovlak::stick_push_threshold);
    EXPECT_EQ(out, (std::vector<PadKeystroke>{down, down}));
    // Straight from down to up: down is let go, up pushed.
    axis(-32768);
    EXPECT_EQ(out, (std::vector<PadKeystroke>{down, down, up}));
    EXPECT_FALSE(pad.held(PadInput::stick_down));
    EXPECT_TRUE(pad.held(PadInput::stick_up));
    // Back toward the centre but not inside the dead zone: up stays held.
    axis(-tovlak::stick_dead_zone - 1);
    EXPECT_TRUE(pad.held(PadInput::stick_up));
    axis(0);
    EXPECT_FALSE(pad.held(PadInput::stick_up));
}

TEST(ControllerMap, TwoHeldDirectionsRepeatInTheOrderTheyFellDue) {
    ControllerKeys pad(RepeatTiming{500 * ms, 100 * ms});
    std::vector<PadKeystroke> out;
    pad.press(PadInput::dpad_up, 0, out);
    pad.press(PadInput::stick_down, 30 * ms, out);
    pad.advance(600 * ms, out);
    // The first two entries are the presses. Up fell due at 500 and down at 530, so up repeats
    // first; the beat of up at 600 is folded into its single repeat.
    EXPECT_EQ(out, (std::vector<PadKeystroke>{up, down, up, down}));
}

TEST(ControllerMap, AControllerThatGoesAwayLeavesNothingHeld) {
    ControllerKeys pad;
    std::vector<PadKeystroke> out;
    pad.press(PadInput::dpad_up, 0, out);
    pad.press(PadInput::left_shoulder, 0, out);
    pad.release_all();
    EXPECT_EQ(pad.next_repeat_us(), INT64_MAX);
    EXPECT_FALSE(pad.held(PadInput::left_shoulder));
    pad.advance(10'000 * ms, out);
    EXPECT_EQ(out.size(), 2u);
    // This works only if release_all() also forgets the held buttons; otherwise the press would be
    // dropped as a duplicate.
    pad.press(PadInput::left_shoulder, 10'000 * ms, out);
    EXPECT_EQ(out.size(), 3u) << "a new press after the controller came back counts";
}

TEST(ControllerMap, AZeroIntervalStillRepeatsOnABeat) {
    ControllerKeys pad(RepeatTiming{0, 0});
    std::vector<PadKeystroke> out;
    pad.press(PadInput::dpad_up, 0, out);
    pad.advance(10 * ms, out);
    EXPECT_EQ(out.size(), 2u);
    // The next time must lie after now even with an interval of 0, or a host that waits for it
    // would find a repeat due again at once, without end.
    EXPECT_GT(pad.next_repeat_us(), 10 * ms);
}
