#pragma once
// A held key repeats as it did on the PC: the window makes the repeats
// itself, at the keyboard's own pace (half a second, then about 11 a
// second), instead of taking the system's, which may come far faster than
// the game reads. As on the PC only the key pressed last repeats, and it
// stops when it is let go.
//
// A repeat is the host's, not the player's: it enters the type-ahead buffer
// only when no earlier repeat of the same keystroke is still unread there,
// and one still unread when the key is let go is taken back, so a held key
// never runs on after it is let go and never crowds out a key that was
// pressed.

#include <cstdint>
#include <vector>

#include "host/controller_map.h"

namespace tovlak {

class HeldKeys {
public:
    explicit HeldKeys(RepeatTiming timing = {});

    // A key went down (a press, not a repeat of the system's); key is any
    // number that names it (the SDL scancode). It repeats from now on what
    // set_keystrokes gives it.
    void press(int key, int64_t now_us);
    // What one press of the held key typed: for a key that types text, the
    // text comes after the press.
    void set_keystrokes(int key, std::vector<PadKeystroke> keystrokes);
    // The key went up; what it repeated, when it was the key that repeats.
    std::vector<PadKeystroke> release(int key);
    // Nothing is held any more (the window lost the focus, a shell ran).
    void release_all();
    // Appends the repeats due by now. A host that looked away for longer
    // than an interval gets one repeat, not the ones it missed.
    void advance(int64_t now_us, std::vector<PadKeystroke>& out);
    // When advance next has a repeat to give; INT64_MAX when nothing repeats.
    int64_t next_repeat_us() const;

private:
    RepeatTiming timing_;
    int key_ = -1;  // the key that repeats; -1 for none
    std::vector<PadKeystroke> keystrokes_;
    int64_t next_due_us_ = 0;
};

// Which repeats are still unread in the type-ahead buffer. Keystrokes are
// counted as they enter the buffer; the buffer keeps their order, so one
// that entered as number n has been read once more than n have been read.
class UnreadRepeats {
public:
    // Whether a repeat of k may enter now, when read keystrokes have been
    // taken out of the buffer so far.
    bool may_enter(const PadKeystroke& k, uint64_t read) const;
    // A repeat of k entered the buffer as keystroke number entered.
    void entered(const PadKeystroke& k, uint64_t number);
    // Whether keystroke number newest is a repeat of k; if so it is
    // forgotten, for the buffer to take it back.
    bool take_back(const PadKeystroke& k, uint64_t newest);

private:
    struct Last {
        PadKeystroke keystroke;
        uint64_t number;
    };
    std::vector<Last> last_;
};

}  // namespace tovlak
