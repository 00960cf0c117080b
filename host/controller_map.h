#pragma once
// A game controller as the console sees it: each button and stick direction
// becomes the DOS keystroke of the key it stands for. The state machine here
// knows no controller library; a host feeds it presses, releases and the
// left stick's vertical axis with the time they happened, and pushes the
// keystrokes it hands back into the type-ahead buffer like any typed key.
//
//   D-pad Up/Down, left stick up/down   Up, Down (repeating while held)
//   D-pad Left, left shoulder           Left (slam)
//   A                                   Space (turn, fire)
//   X, Y                                r (call a Tovlak)
//   Start                               Enter (any key; ends name entry)
//   Back                                Esc
//   right shoulder                      PgDn (next attract page)

#include <array>
#include <cstdint>
#include <vector>

namespace tovlak {

// The inputs a controller offers, by position (the layout of the common
// console pads), whatever the library calls them.
enum class PadInput {
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    a,
    b,
    x,
    y,
    back,
    start,
    left_shoulder,
    right_shoulder,
    stick_up,    // the left stick pushed up, past the dead zone
    stick_down,  // and down
};
constexpr int pad_input_count = static_cast<int>(PadInput::stick_down) + 1;

// A DOS keystroke: a character, or 0 and a PC scan code.
struct PadKeystroke {
    int ascii = 0;
    int scan = 0;
    bool operator==(const PadKeystroke&) const = default;
};

// The keystroke an input stands for; {0, 0} when it stands for none.
PadKeystroke pad_keystroke(PadInput input);
// True for the inputs that repeat while held, like a held arrow key.
bool pad_input_repeats(PadInput input);

// The help text's lines on the controller.
const char* controller_help();

// How a held key repeats: the first repeat after delay_us, then one every
// interval_us. The default is the PC keyboard's own typematic setting after
// power-on: half a second, then 10.9 keystrokes a second.
struct RepeatTiming {
    int64_t delay_us = 500'000;
    int64_t interval_us = 91'743;
};

// The left stick's vertical axis, -32768 (up) to 32767 (down). Within the
// dead zone it is centred; a push counts once the stick passes the push
// threshold, and the stick must come back inside the dead zone before the
// next push counts, so a stick wobbling near the edge gives one keystroke.
constexpr int stick_dead_zone = 8000;
constexpr int stick_push_threshold = 16000;

class ControllerKeys {
public:
    explicit ControllerKeys(RepeatTiming timing = {});

    // Each call appends the keystrokes that are due, in order, to out.
    void press(PadInput input, int64_t now_us, std::vector<PadKeystroke>& out);
    void release(PadInput input);
    void stick_axis(int value, int64_t now_us, std::vector<PadKeystroke>& out);
    // The repeats of held inputs that fell due by now.
    void advance(int64_t now_us, std::vector<PadKeystroke>& out);
    // When advance will next have a repeat to give; INT64_MAX when nothing
    // is held that repeats.
    int64_t next_repeat_us() const;
    // The controller went away: nothing is held any more.
    void release_all();
    bool held(PadInput input) const { return held_[index(input)]; }

private:
    static int index(PadInput input) { return static_cast<int>(input); }

    RepeatTiming timing_;
    std::array<bool, pad_input_count> held_{};
    std::array<int64_t, pad_input_count> next_due_{};
};

}  // namespace tovlak
