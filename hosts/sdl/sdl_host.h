#pragma once
// The host of a real window: SDL2 for the picture, the keyboard and the
// speaker, the system's monotonic clock for time.

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "host/controller_map.h"
#include "host/drawing_cost.h"
#include "host/host.h"
#include "host/key_bindings.h"
#include "host/key_buffer.h"
#include "hosts/sdl/held_keys.h"
#include "hosts/sdl/sdl_controllers.h"
#include "hosts/sdl/sdl_speaker.h"
#include "hosts/sdl/sdl_window.h"

namespace tovlak {

struct SdlHostSettings {
    bool fullscreen = false;
    int volume = 50;
    bool instant_drawing = false;
    bool focus_pause = true;
    std::string shell_path;  // --shell; empty: the user's shell
    KeyBindings key_bindings;  // keys the player moved in tovlak.conf
};

class SdlHost : public Host {
public:
    explicit SdlHost(const SdlHostSettings& settings);
    ~SdlHost() override;

    // Opens the window, hidden until a graphics mode is set (the sound opens
    // then); false with the reason when there is none: no display named, or
    // SDL's reason.
    bool start(std::string& error);
    bool fullscreen() const { return window_.fullscreen(); }
    // Shows "TOVLAK - text" in the window's title for a few seconds, as a
    // screenshot's name shows; safe to call from any thread.
    void show_note(const std::string& text);
    // The window's title when no note is up; from the program's thread.
    void set_title(const std::string& text) { window_.set_plain_title(text); }

    // The USB HID usage of an SDL scancode name; 0 for none.
    static int scancode_of(std::string_view name);

    void set_display_mode(DisplayMode mode) override;
    bool key_waiting() override;
    int read_char() override;
    bool break_requested() override;
    int64_t monotonic_us() override;
    int64_t calendar_seconds() override;
    void idle_until_us(int64_t t) override;
    void charge_drawing(int pixels) override;
    void set_tone(double hz) override { speaker_.set_tone(hz); }
    void write_stdout(std::string_view text) override;
    bool run_shell() override;

private:
    void pump_events();
    // A keystroke the player typed or pressed; a repeat, which the buffer
    // takes only while no earlier repeat of it is unread.
    void enter_keystroke(const PadKeystroke& k);
    void enter_repeat(const PadKeystroke& k);
    void take_pad_keys();
    void take_repeats();
    void handle(const SDL_Event& e);
    // Sleeps until t, handling events and presenting frames; with
    // stop_on_input, returns early on a keystroke or the break.
    void rest_until(int64_t t, bool stop_on_input);
    void present_if_due(int64_t now);
    void wait_while_suspended();
    // The window lost the focus or was minimised, and the game waits for it.
    bool suspended() const;
    bool breaking() const;
    void save_screenshot();
    void flash_blank();

    SdlHostSettings settings_;
    SdlWindow window_;
    SdlSpeaker speaker_;
    SdlControllers controllers_;
    std::vector<PadKeystroke> pad_keys_;  // from the controllers, not yet in the buffer
    std::vector<PadKeystroke> repeats_;   // of held keys and controllers, not yet in the buffer
    HeldKeys held_keys_;
    UnreadRepeats unread_repeats_;
    KeyBuffer keys_;
    bool drop_text_ = false;        // the next text input is not the player's (a bound key's, a repeat's)
    int typing_key_ = -1;           // the key pressed last, whose text input is still to come
    uint64_t keystrokes_ = 0;       // counts every keystroke taken in
    bool break_ = false;
    bool focus_lost_ = false;
    bool minimised_ = false;
    bool video_started_ = false;
    bool speaker_opened_ = false;
    bool shell_failure_told_ = false;
    int64_t clock_origin_ns_ = 0;
    int64_t last_flip_us_ = INT64_MIN / 2;
    DrawingClock drawing_;
    std::mutex note_mutex_;
    std::string note_waiting_;  // from show_note, for the next picture
};

}  // namespace tovlak
