#pragma once
// The host a verifying replay runs on: the replay's keys, and the headless
// host's virtual clock with its period drawing, to the microsecond; nothing
// else (no picture shown, no sound, no script, no shots). It ends the game
// with the break once the game has played more ticks, or lasted longer,
// than it may.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/play_print.h"

#include "host/drawing_cost.h"
#include "program/replay.h"

namespace board {

class VerifyHost final : public tovlak::ReplayHost {
public:
    // Ticks are counted from the core's tick count at construction.
    VerifyHost(const ReplayFile& replay, uint64_t max_ticks, int64_t max_us);

    int64_t now_us() const { return time_.now_us(); }
    int64_t pixels_charged() const { return time_.pixels_charged(); }
    // The clock the counting-only drawing charges directly.
    tovlak::VirtualDrawingTime& time() { return time_; }
    // The game was stopped for passing a limit.
    bool over_limit() const { return over_limit_; }
    // Columns completed so far: what each level's quota went down by, seen
    // at the game's looks at the console (one follows every piece).
    int32_t columns() const { return columns_ + (quota_at_start_ - quota_); }
    // Where each piece comes to rest is appended to rests, read at the look
    // at the console that follows the piece's line in the trace (there must
    // be a trace), from the trace's first byte past trace_start.
    void keep_rests(std::vector<RestingPlace>* rests, size_t trace_start) {
        rests_ = rests;
        trace_seen_ = trace_start;
    }

    void set_display_mode(tovlak::DisplayMode) override {}
    bool break_requested() override;
    int64_t monotonic_us() override {
        time_.move_to(time_.now_us() + 1);
        return time_.now_us();
    }
    void idle_until_us(int64_t t) override {
        if (!break_) time_.move_to(t);
    }
    // The headless host's account: the time is spent once enough has gathered.
    void charge_drawing(int pixels) override { time_.charge(pixels); }
    void set_tone(double) override {}
    void write_stdout(std::string_view) override {}

private:
    void note_rests();

    uint64_t first_tick_;
    uint64_t max_ticks_;
    int64_t max_us_;
    tovlak::VirtualDrawingTime time_;
    bool break_ = false;
    bool over_limit_ = false;
    int16_t level_ = -1;
    int16_t quota_at_start_ = 0, quota_ = 0;
    int32_t columns_ = 0;  // of the levels before this one
    std::vector<RestingPlace>* rests_ = nullptr;
    size_t trace_seen_ = 0;
};

}  // namespace board
