#pragma once
// A host for driving the window host through a short game in tests: the
// keys come from the real SDL host (its event queue, controller map, key
// bindings and type-ahead buffer), but time is virtual and jumps whenever
// the game waits, so the game runs in milliseconds and the same way each
// time. A script of steps (plug a virtual controller in, press a button,
// pull it out, type a key) runs between the game's key_waiting calls, each
// step once the previous keystroke has been read and a few calls have gone
// by.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "hosts/sdl/sdl_host.h"

namespace tovlak::testing {

class PadDriverHost : public Host {
public:
    using Step = std::function<void()>;
    PadDriverHost(SdlHost& sdl, std::vector<Step> steps) : sdl_(sdl), steps_(std::move(steps)) {}

    // Every character the game read, in order.
    const std::vector<int>& read() const { return read_; }
    bool script_done() const { return next_ == steps_.size(); }

    void set_display_mode(DisplayMode mode) override { sdl_.set_display_mode(mode); }
    bool key_waiting() override;
    int read_char() override;
    bool break_requested() override { return sdl_.break_requested(); }
    int64_t monotonic_us() override { return now_us_; }
    int64_t calendar_seconds() override { return 1'766'400'000; }
    void idle_until_us(int64_t t) override {
        if (t > now_us_) now_us_ = t;
    }
    bool input_exhausted() override { return script_done() && !sdl_.key_waiting(); }
    void set_tone(double) override {}
    void write_stdout(std::string_view) override {}

private:
    void maybe_step();

    SdlHost& sdl_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int calls_since_step_ = 0;
    int64_t now_us_ = 0;
    std::vector<int> read_;
};

// Steps that act on SDL as a player would.
struct VirtualPad {
    SDL_Joystick* joystick = nullptr;
    int device = -1;
    void attach();
    void detach();
    void tap(SDL_GameControllerButton button);
    void stick_y(int value);
};
// A key press, and for a key that types, its text.
void push_key(SDL_Scancode scancode, const char* text = nullptr);

}  // namespace tovlak::testing
