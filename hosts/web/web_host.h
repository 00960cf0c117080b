#pragma once
// The host of a browser page: the core compiled to WebAssembly, its waits
// turned into sleeps of the page (Asyncify), the picture on a canvas, the
// keyboard from the page's key events, the speaker through Web Audio. The
// page's own script (tovlak-page.js) does what only JavaScript can.

#include <cstdint>
#include <vector>

#include "host/controller_map.h"
#include "host/drawing_cost.h"
#include "host/frame_scaler.h"
#include "host/host.h"
#include "host/key_buffer.h"

namespace tovlak {

struct WebHostSettings {
    bool virtual_time = false;  // time jumps when the game waits (tests, replays)
    bool instant_drawing = false;
    bool focus_pause = true;    // wait while the page is hidden or unfocused
    int volume = 50;            // 0 to 100
    int64_t calendar = -1;      // the calendar second at start; -1: the real one
};

class WebHost : public Host {
public:
    explicit WebHost(const WebHostSettings& settings);

    // A break asked for by the page (a replay dropped on it) is taken; the
    // next program starts clean.
    void reset_break() { break_ = false; keys_.clear(); }
    // Complete lines appended to the text that source() names go to the
    // page's console as the game runs (a live game's trace); the text may
    // change from one moment to the next, and may be none (nullptr). A text
    // let go of must live until the program ends.
    using TextSource = std::string* (*)();
    void set_console_source(TextSource source) {
        console_source_ = source;
        console_text_ = nullptr;
        console_written_ = 0;
    }

    void set_display_mode(DisplayMode mode) override;
    bool key_waiting() override;
    int read_char() override;
    bool break_requested() override;
    int64_t monotonic_us() override;
    int64_t calendar_seconds() override;
    void idle_until_us(int64_t t) override;
    void charge_drawing(int pixels) override;
    void set_tone(double hz) override;
    void write_stdout(std::string_view text) override;
    bool run_shell() override;

private:
    void pump_events();
    void take_key(int hid, int modifiers, int codepoint);
    void write_console_lines();
    // The complete lines of text from console_written_ on.
    void write_lines_of(const std::string& text);
    // The game controller's presses, releases and repeats as keystrokes.
    void take_pad();
    bool pad_connected() const;
    // Sleeps until t, presenting frames; with stop_on_input, returns early
    // on a keystroke or the break.
    void rest_until(int64_t t, bool stop_on_input);
    void present_if_due();
    void wait_while_suspended();
    bool breaking() const { return break_; }
    int64_t real_us() const;
    // When the next picture may go up, as real_us counts.
    int64_t next_present_us() const;
    // Lets the page run (events, painting) now and then in virtual time.
    void breathe();

    WebHostSettings settings_;
    KeyBuffer keys_;
    uint64_t keystrokes_ = 0;
    bool break_ = false;
    bool graphics_ = false;
    double origin_ms_ = 0;
    int64_t virtual_us_ = 0;
    int64_t last_breath_us_ = 0;
    DrawingClock drawing_;
    uint64_t shown_version_ = UINT64_MAX;
    std::vector<uint8_t> shown_pixels_;  // the picture last put up
    Area area_;                          // the screen's place on the stage
    Area placed_;                        // where the page has placed it
    FrameScaler scaler_;                 // the picture to the canvas's size
    std::vector<uint32_t> screen_;       // the canvas's pixels, canvas bytes
    uint32_t shown_lut_[256] = {};
    std::vector<float> tone_;
    ControllerKeys pad_;
    std::vector<PadKeystroke> pad_keys_;
    int pad_inputs_ = 0;             // the inputs held at the last look
    int pad_stick_ = 0;
    std::string stdout_line_;
    TextSource console_source_ = nullptr;
    const std::string* console_text_ = nullptr;
    size_t console_written_ = 0;    // of console_text_
};

}  // namespace tovlak
