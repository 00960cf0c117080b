#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/key_buffer.h"
#include "host/key_feed.h"
#include "program/options.h"
#include "program/replay_file.h"

namespace tovlak {

// A host that passes everything through to the real one but hands the game
// the replay's keystrokes, each entering the buffer just before its numbered
// call of key_waiting: the game is asked the same questions and gets the
// same answers as when it was recorded, on any host and at any pace. Keys
// typed at the real keyboard are not the game's; the real host's break
// still ends it.
class ReplayHost : public Host {
public:
    ReplayHost(Host& inner, const ReplayFile& replay);

    void set_display_mode(DisplayMode mode) override { inner_.set_display_mode(mode); }
    bool key_waiting() override;
    int read_char() override;
    bool break_requested() override { return ran_out_ || inner_.break_requested(); }
    int64_t monotonic_us() override { return inner_.monotonic_us(); }
    // The game reads the calendar once, at its start, to seed the generator.
    int64_t calendar_seconds() override { return calendar_; }
    void idle_until_us(int64_t t) override { inner_.idle_until_us(t); }
    void charge_drawing(int pixels) override { inner_.charge_drawing(pixels); }
    bool input_exhausted() override { return buffer_.empty() && !feed_.pending(); }
    void set_tone(double hz) override { inner_.set_tone(hz); }
    void write_stdout(std::string_view text) override { inner_.write_stdout(text); }
    // F10 in a replay starts nothing: run_shell keeps the default.

private:
    Host& inner_;
    int64_t calendar_;
    KeyBuffer buffer_;
    KeyFeed feed_;               // the replay's keys
    bool ran_out_ = false;       // a character was read after the last key
};

}  // namespace tovlak

// Reads and parses a replay file; on failure says why on standard error.
bool load_replay_file(const std::string& path, ReplayFile& replay);
// Reads a replay or keys file (`what` names it in messages) of at most
// max_recording_bytes: a regular file, a pipe or a device; on failure, or
// when the file is longer, says why on standard error.
bool read_recording_file(const std::string& path, const char* what, std::string& text);

// Plays the one game of a replay file on the headless host; returns the
// exit status (2 for a malformed file).
int run_replay(const Options& options);

// Plays a loaded replay on host, then prints its trace when asked; returns
// the exit status (1 when a break ended it).
int run_loaded_replay(tovlak::Host& host, const ReplayFile& replay, bool print_trace);

// Plays one replay over host, appending the trace to trace. Returns what
// play_game returned, or replay_interrupted when a break ended the program.
constexpr int16_t replay_interrupted = -1;
int16_t play_replay_on(tovlak::Host& host, const ReplayFile& replay, std::string& trace);
// The same over a replay host the caller made (of a kind of its own, say);
// no trace is written when trace is null.
int16_t play_replay_with(tovlak::ReplayHost& host, const ReplayFile& replay, std::string* trace);
// The same on a fresh headless host of its own; screenshots are taken at the
// virtual times of shots.
int16_t play_replay(const ReplayFile& replay, std::string& trace, const std::vector<Shot>& shots = {});
