#pragma once
// The console's type-ahead buffer: 15 keystrokes, as the PC's held; a
// keystroke typed into a full buffer is lost. An extended key is one
// keystroke that reads as two characters, 0 and then its scan code.

#include <cstddef>
#include <deque>

namespace tovlak {

class KeyBuffer {
public:
    static constexpr std::size_t capacity = 15;

    // False when the buffer was full and the keystroke was dropped.
    bool push(int ascii, int scan);
    // The same for a key code as the game sees it: a character, or 128 plus
    // the scan code of an extended key.
    bool push_code(int code);
    // Enters the key code whatever the buffer holds: a replay's keys are
    // exact and never lost.
    void push_code_always(int code);
    bool empty() const { return keys_.empty() && !scan_pending_; }
    // Keystrokes waiting; an extended key whose 0 has been read still counts.
    std::size_t size() const { return keys_.size() + (scan_pending_ ? 1 : 0); }
    // The next character; -1 when there is none.
    int read_char();
    // Takes the newest keystroke back out, when it is this one and nothing
    // of it has been read (a held key's repeat, let go before it was read);
    // false otherwise.
    bool take_back_newest(int ascii, int scan);
    void clear();

private:
    struct Keystroke {
        int ascii;
        int scan;
    };
    std::deque<Keystroke> keys_;
    bool scan_pending_ = false;
    int pending_scan_ = 0;
};

}  // namespace tovlak
