#pragma once
// Recording the next real game as a replay file: a host that passes every
// call through to the real one and notes, for each keystroke, the
// key_waiting call of the game at which it was first seen waiting. Played
// back by feeding each key before that call, the game sees the same
// answers to the same questions, so the replay is exact by construction.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "program/replay_file.h"
#include "program/startup.h"

namespace tovlak {

// What a recorder of every real game asks and tells around each one.
struct GameRecorder {
    // At the game's start: the calendar second its seed comes from, or none
    // for the clock's.
    std::function<std::optional<int64_t>()> seed;
    // At its end: the game as played and play_game's result (27: left with
    // Escape).
    std::function<void(const ReplayFile& replay, int16_t result)> ended;
};

class RecordingHost : public Host {
public:
    // adapter: the replay's adapter name (vga, ega or cga). The recorder
    // takes the program's game hooks for as long as it lives. Creates the
    // temporary file beside path (beside a symlink's target) at once, so
    // that a path that cannot be written, or is no regular file or new
    // name, is known before the game (ok() is false then). When the file
    // cannot be put in place at the end, the game stays in the temporary
    // file and error() says where.
    RecordingHost(Host& inner, std::string path, std::string adapter);
    // Records every real game and hands each one to the recorder as it
    // ends; writes no file.
    RecordingHost(Host& inner, std::string adapter, GameRecorder each_game);
    // Same as finish().
    ~RecordingHost() override;
    // A game still running (the program was broken off) is written as far
    // as it went; with no game recorded the temporary file is removed.
    void finish();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    bool recording() const { return state_ == State::recording; }
    bool finished() const { return state_ == State::written; }
    // The replay so far, and the game's trace as it was played.
    const ReplayFile& replay() const { return replay_; }
    const std::string& trace() const { return trace_; }
    // False when the file could not be written (reason in error()).
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void set_display_mode(DisplayMode mode) override { inner_.set_display_mode(mode); }
    bool key_waiting() override;
    int read_char() override;
    bool break_requested() override { return inner_.break_requested(); }
    int64_t monotonic_us() override { return inner_.monotonic_us(); }
    int64_t calendar_seconds() override;
    void idle_until_us(int64_t t) override { inner_.idle_until_us(t); }
    void charge_drawing(int pixels) override { inner_.charge_drawing(pixels); }
    bool input_exhausted() override { return inner_.input_exhausted(); }
    void set_tone(double hz) override { inner_.set_tone(hz); }
    void write_stdout(std::string_view text) override { inner_.write_stdout(text); }
    bool run_shell() override { return inner_.run_shell(); }

    // The program's hooks around a real game: the next one starts and ends
    // the recording.
    void game_started();
    void game_ended(int16_t result = 0);

private:
    enum class State { waiting, recording, written };
    void take_hooks();
    void open_temporary();
    void drop_unread_codes();
    void write_file();
    void drop_temporary();

    Host& inner_;
    GameHooks previous_hooks_;  // those of a recorder around this one
    GameRecorder each_game_;
    std::optional<int64_t> seed_;  // the game's calendar second, when not the clock's
    std::string path_;
    std::string target_;    // path_, or the final target of its symlinks
    std::string tmp_path_;
    int tmp_fd_ = -1;
    State state_ = State::waiting;
    ReplayFile replay_;
    std::string trace_;
    std::string error_;
    bool calendar_read_ = false; // the game has read its seed
    uint64_t calls_ = 0;         // the game's key_waiting calls so far
    bool last_call_saw_key_ = false;
    // Keystrokes seen waiting but not yet read: their entries in replay_.keys.
    std::vector<size_t> unread_;
    bool mid_extended_ = false;  // read the 0 of an extended key, its scan code follows
};


}  // namespace tovlak
