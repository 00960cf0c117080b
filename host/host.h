#pragma once
// The boundary between the DOS-shaped platform layer and whatever really
// provides a screen, a keyboard, a clock and a speaker: the SDL2 window or
// the headless host. Nothing above the platform layer sees this interface.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovlak {

enum class DisplayMode { text, ega_640x350, cga_640x200 };

// Thrown by the platform to leave the program; the host's main catches it.
// Game code has nothing to clean up, so unwinding through it is harmless.
struct ProgramExit {
    int status;
};

class Host {
public:
    virtual ~Host() = default;

    // Display. The picture itself is the platform's indexed framebuffer
    // (host/framebuffer.h); the host shows it with the current palette.
    virtual void set_display_mode(DisplayMode mode) = 0;

    // Console. Keystrokes arrive as DOS characters: ordinary keys as their
    // code, extended keys as 0 followed by the PC scan code.
    virtual bool key_waiting() = 0;      // never waits
    virtual int read_char() = 0;         // waits for a character
    virtual bool break_requested() = 0;  // Ctrl-C, Ctrl-Break, a signal, window closed

    // Time. Monotonic microseconds since the host started, and the calendar
    // clock in whole seconds.
    virtual int64_t monotonic_us() = 0;
    virtual int64_t calendar_seconds() = 0;
    // The one place the program may sleep, pump events and present frames.
    // Returns at time t, or earlier when a keystroke arrives or a break is
    // requested; callers loop on their own condition.
    virtual void idle_until_us(int64_t t) = 0;
    // Emulated drawing time: a graphics operation touched this many pixels.
    virtual void charge_drawing(int pixels) { (void)pixels; }

    // True when no keystroke can ever arrive again (a finished script or
    // replay) and the buffer is empty; a wait for a key then gives up.
    virtual bool input_exhausted() { return false; }

    // Speaker: frequency in Hz of the square wave, 0 for silence.
    virtual void set_tone(double hz) = 0;

    // Text-mode standard output.
    virtual void write_stdout(std::string_view text) = 0;

    // Hide the game, run the command interpreter and wait for it.
    // Returns false when it could not be started.
    virtual bool run_shell() { return false; }
};

// The host in use; set once by main before the program starts. Inline:
// the platform asks for it at every operation.
extern Host* current_host;
inline Host& host() { return *current_host; }
void set_host(Host* h);

}  // namespace tovlak
