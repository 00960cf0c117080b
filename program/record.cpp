#include "program/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "game/trace.h"
#include "toolbox/file_replace.h"
#include "toolbox/regular_file.h"
#include "program/startup.h"

namespace tovlak {

RecordingHost::RecordingHost(Host& inner, std::string path, std::string adapter)
    : inner_(inner), path_(std::move(path)) {
    replay_.adapter = std::move(adapter);
    take_hooks();
    open_temporary();
}

RecordingHost::RecordingHost(Host& inner, std::string adapter, GameRecorder each_game)
    : inner_(inner), each_game_(std::move(each_game)) {
    replay_.adapter = std::move(adapter);
    take_hooks();
}

// A recorder around another one (--record around a board's) comes after it.
void RecordingHost::take_hooks() {
    previous_hooks_ = game_hooks;
    game_hooks.started = [this] {
        if (previous_hooks_.started) previous_hooks_.started();
        game_started();
    };
    game_hooks.ended = [this](int16_t result) {
        if (previous_hooks_.ended) previous_hooks_.ended(result);
        game_ended(result);
    };
}

RecordingHost::~RecordingHost() {
    game_hooks.started = previous_hooks_.started;
    game_hooks.ended = previous_hooks_.ended;
    finish();
}

void RecordingHost::finish() {
    if (each_game_.ended) {
        // A game broken off is no game to hand over.
        if (state_ == State::recording) set_trace_sink(nullptr);
        state_ = State::waiting;
        return;
    }
    if (state_ == State::recording) {
        set_trace_sink(nullptr);
        write_file();
    } else if (state_ == State::waiting) {
        drop_temporary();
    }
}

// The recording goes to a regular file or a new name, through a symlink
// into its target, by a rename over it: a device or a FIFO is never
// replaced. The temporary file is always a new file of this program's:
// created exclusively, so never through a link planted at its name;
// whatever was left there (a killed run's file, a link) is removed first,
// not followed.
void RecordingHost::open_temporary() {
    std::string why;
    target_ = save_target(path_, why);
    if (target_.empty()) {
        error_ = "cannot record into " + path_ + ": " + why;
        return;
    }
    struct stat st {};
    if (lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error_ = "cannot record into " + path_ + ": it is a folder";
        return;
    }
    if (!new_or_regular(target_, why)) {
        error_ = "cannot record into " + path_ + ": " + why;
        return;
    }
    tmp_path_ = temporary_name(target_, ".tmp");
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    tmp_fd_ = open(tmp_path_.c_str(), flags, 0644);
    if (tmp_fd_ < 0 && errno == EEXIST && unlink(tmp_path_.c_str()) == 0)
        tmp_fd_ = open(tmp_path_.c_str(), flags, 0644);
    if (tmp_fd_ < 0) error_ = "cannot write " + tmp_path_ + ": " + std::strerror(errno);
}

void RecordingHost::drop_temporary() {
    if (tmp_fd_ < 0) return;
    close(tmp_fd_);
    tmp_fd_ = -1;
    unlink(tmp_path_.c_str());
}

void RecordingHost::game_started() {
    if (state_ != State::waiting) return;
    state_ = State::recording;
    replay_.demo = false;
    replay_.high_score = game.high_score;
    replay_.keys.clear();
    unread_.clear();
    mid_extended_ = false;
    calls_ = 0;
    seed_ = each_game_.seed ? each_game_.seed() : std::nullopt;
    calendar_read_ = false;
    trace_.clear();
    set_trace_sink(&trace_);
}

// The game reads the calendar once, at its start, to seed the generator.
int64_t RecordingHost::calendar_seconds() {
    if (state_ == State::recording && !calendar_read_ && seed_) {
        calendar_read_ = true;
        replay_.calendar = *seed_;
        return *seed_;
    }
    int64_t seconds = inner_.calendar_seconds();
    if (state_ == State::recording && !calendar_read_) {
        calendar_read_ = true;
        replay_.calendar = seconds;
    }
    return seconds;
}

bool RecordingHost::key_waiting() {
    if (state_ != State::recording) return inner_.key_waiting();
    uint64_t index = calls_++;
    bool waiting = inner_.key_waiting();
    // A keystroke waiting with none seen unread is a new one, and this is
    // the call it entered before. (The scan code of an extended key being
    // read is not a keystroke.)
    if (waiting && unread_.empty() && !mid_extended_) {
        unread_.push_back(replay_.keys.size());
        replay_.keys.push_back({index, 0});
    }
    last_call_saw_key_ = waiting;
    return waiting;
}

int RecordingHost::read_char() {
    int c = inner_.read_char();
    if (state_ != State::recording) return c;
    if (mid_extended_) {
        mid_extended_ = false;
        replay_.keys[unread_.front()].code = static_cast<int16_t>(128 + (c & 0x7F));
        unread_.erase(unread_.begin());
        return c;
    }
    if (c == 3 && inner_.break_requested()) return c;   // the break, not a keystroke
    if (unread_.empty()) {
        // Read without being seen waiting: it entered no later than the
        // last call, if that call saw a key, else just before the next one.
        uint64_t index = last_call_saw_key_ && calls_ > 0 ? calls_ - 1 : calls_;
        unread_.push_back(replay_.keys.size());
        replay_.keys.push_back({index, 0});
    }
    if (c == 0) {
        mid_extended_ = true;
        return c;
    }
    replay_.keys[unread_.front()].code = static_cast<int16_t>(c & 0xFF);
    unread_.erase(unread_.begin());
    return c;
}

void RecordingHost::game_ended(int16_t result) {
    if (state_ != State::recording) return;
    set_trace_sink(nullptr);
    // A keystroke seen but never read made no difference to the game.
    while (!unread_.empty()) {
        replay_.keys.erase(replay_.keys.begin() + static_cast<long>(unread_.back()));
        unread_.pop_back();
    }
    mid_extended_ = false;
    if (each_game_.ended) {
        state_ = State::waiting;
        drop_unread_codes();
        each_game_.ended(replay_, result);
        return;
    }
    write_file();
}

// Keystrokes whose code was never read (an extended key cut short).
void RecordingHost::drop_unread_codes() {
    for (size_t i = replay_.keys.size(); i-- > 0;)
        if (replay_.keys[i].code == 0) replay_.keys.erase(replay_.keys.begin() + static_cast<long>(i));
}

void RecordingHost::write_file() {
    state_ = State::written;
    drop_unread_codes();
    if (tmp_fd_ < 0) return;  // error_ says why
    const std::string text = format_replay(replay_);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(tmp_fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "cannot write " + tmp_path_ + ": " + std::strerror(errno);
            drop_temporary();
            return;
        }
        done += static_cast<size_t>(n);
    }
    int fd = tmp_fd_;
    tmp_fd_ = -1;
    if (close(fd) != 0) {
        error_ = "cannot write " + tmp_path_ + ": " + std::strerror(errno);
        unlink(tmp_path_.c_str());
        return;
    }
    if (std::rename(tmp_path_.c_str(), target_.c_str()) != 0) {
        error_ = "cannot rename " + tmp_path_ + " to " + target_ + ": " + std::strerror(errno);
        // The whole game is in the temporary file, unless that was taken
        // away: it stays there.
        struct stat st {};
        if (lstat(tmp_path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) error_ += "; the game is kept in " + tmp_path_;
    }
}

}  // namespace tovlak
