#include "board/verify_host.h"

#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/trace.h"
#include "host/signals.h"

namespace board {

namespace {
// What the replay host passes on to the host below it and the verifier has
// not taken over: the keyboard, which has nothing of its own, and the break.
class Silent final : public tovlak::Host {
public:
    void set_display_mode(tovlak::DisplayMode) override {}
    bool key_waiting() override { return false; }
    int read_char() override { return 3; }
    bool break_requested() override { return false; }
    int64_t monotonic_us() override { return 0; }
    int64_t calendar_seconds() override { return 0; }
    void idle_until_us(int64_t) override {}
    void set_tone(double) override {}
    void write_stdout(std::string_view) override {}
} silent;
}  // namespace

VerifyHost::VerifyHost(const ReplayFile& replay, uint64_t max_ticks, int64_t max_us)
    : ReplayHost(silent, replay), first_tick_(ticks_played()), max_ticks_(max_ticks), max_us_(max_us) {}

void VerifyHost::note_rests() {
    const std::string* trace = trace_sink();
    if (!trace || trace->size() <= trace_seen_) return;
    constexpr std::string_view piece_line = "piece row ";
    for (size_t at = trace_seen_; at < trace->size();) {
        const size_t end = trace->find('\n', at);
        if (trace->compare(at, piece_line.size(), piece_line) == 0) {
            RestingPlace r{game.piece_colour, game.piece_row, game.piece_col, 0};
            for (int i = 0; i < 16; ++i)
                if (active_piece.matrix[i / 4][i % 4]) r.shape |= static_cast<uint16_t>(1u << i);
            rests_->push_back(r);
        }
        at = end == std::string::npos ? trace->size() : end + 1;
    }
    trace_seen_ = trace->size();
}

bool VerifyHost::break_requested() {
    // The first look of a level comes before its first piece lands.
    if (game.level != level_) {
        columns_ = columns();
        level_ = game.level;
        quota_at_start_ = game.columns_to_fill;
    }
    quota_ = game.columns_to_fill;
    if (rests_) note_rests();
    // The game asks at every tick (and at every pass of a wait for a key),
    // so it stops at the first tick past the limit, or the first look at
    // the console past the time allowed.
    if (ticks_played() - first_tick_ > max_ticks_ || time_.now_us() > max_us_) over_limit_ = break_ = true;
    if (tovlak::termination_signalled()) break_ = true;
    return break_ || ReplayHost::break_requested();
}

}  // namespace board
