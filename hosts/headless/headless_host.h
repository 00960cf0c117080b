#pragma once
// A host without a window: virtual time that jumps whenever the program
// idles, keystrokes scripted at virtual times (or pushed by a replay), the
// picture kept in memory, speaker tones recorded, drawing instant.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/drawing_cost.h"
#include "host/host.h"
#include "host/key_buffer.h"
#include "host/key_feed.h"
#include "host/time_limits.h"

namespace tovlak {

// Key codes as the game sees them: a character, or 128 + scan code.
struct ScriptedKey {
    int64_t at_ms;
    int code;          // -1 stands for the break key (Ctrl-C)
};

class HeadlessHost : public Host {
public:
    HeadlessHost();

    // Scripting.
    void set_calendar_seconds(int64_t seconds) { calendar_base_ = seconds; }
    void schedule_key(int64_t at_ms, int code);
    // Enters the buffer now, whatever it holds (a replay's keys are exact).
    void push_keystroke(int code);
    void end_at_ms(int64_t ms) { until_us_ = ms * 1000; }
    void add_shot(int64_t at_ms, std::string png_path);
    // Drawing takes the time it took on a period machine, as in the window
    // (off: drawing is instant).
    void set_period_drawing(bool on) { period_drawing_ = on; }
    // Pixels the graphics operations have reported so far.
    int64_t pixels_charged() const { return pixels_charged_; }
    // Enters `code` just before call number `call` of key_waiting, counted
    // from the host's first (see host/key_feed.h); a wait for a key gives up
    // only once every such key has entered and been read.
    void feed_key_at_call(uint64_t call, int code) { feed_.add(call, code); }
    // Calls of key_waiting so far.
    uint64_t key_waiting_calls() const { return feed_.calls(); }
    // Called before every key_waiting, with the number of earlier calls.
    std::function<void(uint64_t)> before_key_waiting;
    // The script has nothing more to deliver: waits for a key give up. When
    // keys are pushed by before_key_waiting, this is the only signal.
    void set_no_more_input(bool v) { no_more_input_ = v; }
    // The program F10 runs, without a terminal; none unless one is set.
    void set_shell(std::string path) { shell_ = std::move(path); }
    // A run whose keys are all spent, with no --until, can end only by a
    // key when the program waits outside a real game (the attract cycle,
    // the game-over screen): on, such a wait ends the run as a break does,
    // and keys_ran_out() says so. set_in_game tells a real game's start and
    // end, during which the game plays on without keys.
    void end_when_keys_run_out(bool on) { end_when_spent_ = on; }
    void set_in_game(bool on) { in_game_ = on; }
    bool keys_ran_out() const { return keys_ran_out_; }

    // What happened.
    const std::vector<double>& tones() const { return tones_; }
    const std::string& stdout_text() const { return stdout_; }
    uint64_t idle_calls() const { return idle_calls_; }
    // Shots that could not be written (each said so on standard error).
    int failed_shots() const { return failed_shots_; }
    // Shots whose moment the run has not reached: their moments (ms) and files.
    std::vector<std::pair<int64_t, std::string>> shots_not_taken() const;
    int64_t now_us() const { return now_us_; }
    DisplayMode display_mode() const { return mode_; }
    size_t buffered_keystrokes() const { return buffer_.size(); }
    bool echo_stdout = false;

    // Host.
    void set_display_mode(DisplayMode mode) override { mode_ = mode; }
    bool key_waiting() override;
    int read_char() override;
    bool break_requested() override;
    int64_t monotonic_us() override;
    int64_t calendar_seconds() override { return calendar_base_ + now_us_ / 1000000; }
    void idle_until_us(int64_t t) override;
    void charge_drawing(int pixels) override;
    bool input_exhausted() override;
    void set_tone(double hz) override { tones_.push_back(hz); }
    void write_stdout(std::string_view text) override;
    bool run_shell() override;

private:
    void advance_to(int64_t t);
    void deliver_due_keys();
    void take_due_shots();
    bool keys_spent() const;
    int64_t next_event_us() const;

    int64_t now_us_ = 0;
    int64_t calendar_base_ = 1766400000;
    int64_t until_us_ = -1;
    bool period_drawing_ = false;
    DrawingClock drawing_;
    int64_t pixels_charged_ = 0;
    std::deque<ScriptedKey> script_;     // sorted by time
    KeyBuffer buffer_;
    KeyFeed feed_;
    struct Shot { int64_t at_us; std::string path; bool taken; };
    std::vector<Shot> shots_;
    std::vector<double> tones_;
    std::string stdout_;
    DisplayMode mode_ = DisplayMode::text;
    uint64_t idle_calls_ = 0;
    int failed_shots_ = 0;
    bool break_ = false;
    bool no_more_input_ = false;
    bool end_when_spent_ = false;
    bool in_game_ = false;
    bool keys_ran_out_ = false;
    std::string shell_;
};

}  // namespace tovlak
