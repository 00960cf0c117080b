#include "program/watch_host.h"

#include <algorithm>

#include "game/game_state.h"

namespace tovlak {

namespace {
// How long a game standing still (paused, or over) rests between looks.
constexpr int64_t rest_us = 100'000;
// In virtual time the real host gets a turn this often (its clock).
constexpr int64_t breath_period_us = 16'000;
constexpr int64_t breath_us = 1'000;
// A look at the real host's keys that took this long waited for its focus.
constexpr int64_t suspension_us = 50'000;
// PgUp within this much of a level's start goes to the level before.
constexpr int64_t level_back_grace_us = 3'000'000;
}  // namespace

WatchHost::WatchHost(Host& inner) : inner_(inner) {
    anchor_r_ = inner_.monotonic_us();
    last_breath_r_ = anchor_r_;
}

void WatchHost::catch_up() {
    if (standing() || fast()) return;
    const int64_t r = inner_.monotonic_us();
    v_ = std::max(v_, anchor_v_ + (r - anchor_r_) * static_cast<int>(speed_));
}

void WatchHost::reanchor() {
    anchor_r_ = inner_.monotonic_us();
    anchor_v_ = v_;
}

void WatchHost::sound() {
    const double hz = standing() || fast() || !in_game_ ? 0.0 : tone_;
    if (hz == tone_sent_) return;
    tone_sent_ = hz;
    inner_.set_tone(hz);
}

void WatchHost::command(const WatchCommand& c) {
    catch_up();
    const int playing = seek_level_ > 0 ? seek_level_ : std::max(level_, 1);
    const int from = jump_level_ > 0 ? jump_level_ : playing;
    switch (c.kind) {
    case WatchCommand::none: return;
    case WatchCommand::toggle_pause: paused_ = !paused_; break;
    case WatchCommand::set_speed: speed_ = c.speed; break;
    case WatchCommand::speed_up: speed_ = faster(speed_); break;
    case WatchCommand::speed_down: speed_ = slower(speed_); break;
    case WatchCommand::to_level: jump_level_ = std::max(1, c.level); break;
    case WatchCommand::next_level:
        // There is none after the last.
        if (last_level_ == 0 || from < last_level_) jump_level_ = from + 1;
        break;
    case WatchCommand::level_back:
        // Over, the game stands in its last level: back to that one's start.
        if (jump_level_ > 0 || (in_game_ && v_ - level_started_us_ < level_back_grace_us))
            jump_level_ = std::max(1, from - 1);
        else jump_level_ = from;
        break;
    case WatchCommand::leave: leave_ = true; break;
    }
    if (last_level_ > 0) jump_level_ = std::min(jump_level_, last_level_);
    reanchor();
    sound();
}

void WatchHost::begin_game(int seek_level) {
    catch_up();
    game_origin_us_ = v_;
    level_started_us_ = v_;
    // The game's level goes back to 0 as the game is prepared.
    level_ = game.level;
    seek_level_ = seek_level > 1 ? seek_level : 0;
    jump_level_ = 0;
    in_game_ = true;
    pixel_carry_ = 0;
    reanchor();
    sound();
}

void WatchHost::end_game() {
    catch_up();
    in_game_ = false;
    if (seek_level_ > 0) {
        // The game ended before the level asked for: it stands at its end.
        seek_level_ = 0;
    }
    last_level_ = std::max(last_level_, level_);
    reanchor();
    sound();
}

void WatchHost::look() {
    // The real host may have waited in there (its window lost the focus):
    // the game's clock does not run meanwhile.
    catch_up();
    const int64_t before = inner_.monotonic_us();
    bool waiting = inner_.key_waiting();
    if (inner_.monotonic_us() - before > suspension_us) reanchor();
    for (; waiting; waiting = inner_.key_waiting()) {
        int c = inner_.read_char();
        if (c == 0) c = 128 + inner_.read_char();
        command(watch_command_of_key(c));
    }
    if (in_game_ && game.level != level_) {
        level_ = game.level;
        level_started_us_ = v_;
        if (seek_level_ > 0 && level_ >= seek_level_) {
            seek_level_ = 0;
            reanchor();
            sound();
        }
    }
    if (on_look) on_look(*this);
    // The game is broken off; the watch starts it again from its beginning.
    if (in_game_ && jump_level_ > 0) throw ProgramExit{0};
}

void WatchHost::rest() {
    inner_.idle_until_us(inner_.monotonic_us() + rest_us);
    if (inner_.break_requested()) inner_broke_ = true;
    look();
}

void WatchHost::breathe() {
    const int64_t r = inner_.monotonic_us();
    if (r - last_breath_r_ < breath_period_us) return;
    // A real wait, however short: a page gets its turn only by one.
    inner_.idle_until_us(r + breath_us);
    last_breath_r_ = inner_.monotonic_us();
}

bool WatchHost::key_waiting() {
    look();
    while (standing() && !stopped()) rest();
    if (fast()) breathe();
    return false;
}

bool WatchHost::break_requested() {
    if (inner_.break_requested()) inner_broke_ = true;
    return stopped();
}

int64_t WatchHost::monotonic_us() {
    // In virtual time a reading costs a microsecond, so that a loop that
    // never waits still ends.
    if (fast()) return ++v_;
    catch_up();
    return v_;
}

void WatchHost::idle_until_us(int64_t t) {
    look();
    for (;;) {
        if (inner_.break_requested()) inner_broke_ = true;
        if (stopped()) return;
        if (standing()) {
            rest();
            continue;
        }
        if (fast()) {
            v_ = std::max(v_, t);
            breathe();
            return;
        }
        catch_up();
        if (v_ >= t) return;
        const int k = static_cast<int>(speed_);
        inner_.idle_until_us(anchor_r_ + (t - anchor_v_ + k - 1) / k);
        look();
    }
}

void WatchHost::charge_drawing(int pixels) {
    // Drawing takes the period's time scaled as the clock is; none in
    // virtual time.
    if (standing() || fast()) return;
    const int k = static_cast<int>(speed_);
    pixel_carry_ += pixels;
    const int64_t share = pixel_carry_ / k;
    pixel_carry_ -= share * k;
    if (share > 0) inner_.charge_drawing(static_cast<int>(share));
}

void WatchHost::set_tone(double hz) {
    tone_ = hz;
    sound();
}

void WatchHost::wait_at_end() {
    while (!stopped() && jump_level_ == 0) rest();
}

}  // namespace tovlak
