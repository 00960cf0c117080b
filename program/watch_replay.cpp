/*
 * Plays a recording through a WatchHost, either unseen to measure it or for a viewer who may jump
 * about. A jump never rewinds: the game is broken off and a fresh ReplayHost plays it again from
 * the start, seeking to the level asked. Both ways run on the global game state, so a scan
 * overwrites whatever game was there.
 */
#include "program/watch_replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "platform/key_codes.h"
#include "platform/text_screen.h"
#include "program/replay.h"

namespace tovlak {

namespace {

// A host with nothing behind it, for playing a replay through unseen.
class StillHost : public Host {
public:
    void set_display_mode(DisplayMode) override {}
    bool key_waiting() override { return false; }
    int read_char() override { return 3; }
    bool break_requested() override { return false; }
    // Each reading moves the clock on, so a loop that polls it without waiting still ends.
    int64_t monotonic_us() override { return ++now_us_; }
    int64_t calendar_seconds() override { return 0; }
    void idle_until_us(int64_t t) override { now_us_ = std::max(now_us_, t); }
    void set_tone(double) override {}
    void write_stdout(std::string_view) override {}

private:
    int64_t now_us_ = 0;
};

// The text row of the line on the last picture: the screen's last, below
// the status bar.
constexpr int16_t over_row = 25;
constexpr int16_t text_columns = 80;
constexpr int16_t over_colour = 15;

// The ReplayHost of the finished game is gone by now, so watch itself is made the host for the
// drawing.
void draw_over_line(WatchHost& watch) {
    set_host(&watch);
    const char* line = watch_over_line();
    const auto width = static_cast<int16_t>(std::strlen(line));
    // Columns count from 1: a line of 43 characters starts at (80 - 43) / 2 + 1 = 19. A line wider
    // than the screen starts at column 1.
    set_text_position(over_row, static_cast<int16_t>(std::max(1, (text_columns - width) / 2 + 1)));
    set_text_colour(over_colour);
    output_text(line);
    set_host(nullptr);
}

}  // namespace

const char* watch_over_line() { return "GAME OVER - Esc leaves, Home plays it again"; }

ReplayFigures scan_replay(const ReplayFile& replay) {
    StillHost still;
    WatchHost watch(still);
    watch.command({WatchCommand::set_speed, WatchSpeed::fastest, 0});
    watch.begin_game(0);
    ReplayHost host(watch, replay);
    play_replay_with(host, replay, nullptr);
    // Needed before the figures are read: end_game is what records the last level reached.
    watch.end_game();
    return {watch.last_level(), game.score, watch.game_ms()};
}

int watch_replay(WatchHost& watch, const ReplayFile& replay, const std::function<void(const std::string&)>& over,
                 bool stay_at_end) {
    int seek_level = 0;
    for (;;) {
        // Fresh for each pass, so that a game broken off by a jump leaves nothing in the trace
        // handed to over.
        std::string trace;
        watch.begin_game(seek_level);
        int16_t result;
        {
            ReplayHost host(watch, replay);
            result = play_replay_with(host, replay, &trace);
        }
        watch.end_game();
        // Tested before the result, which means nothing when a jump broke the game off. The level
        // is copied here because begin_game clears it.
        if (watch.jump_level() > 0) {
            seek_level = watch.jump_level();
            continue;
        }
        if (watch.leave_asked()) return 0;
        // break_requested is also true once the viewer has asked to leave, so that case has to be
        // returned above.
        if (result == replay_interrupted && watch.break_requested()) {
            std::fputs("tovlak: replay interrupted\n", stderr);
            return 1;
        }
        if (over) over(trace);
        // The recorded player left the program with Escape: it ends here,
        // as it did then.
        if (result == key_escape || !stay_at_end) return 0;
        draw_over_line(watch);
        watch.wait_at_end();
        // The wait ended without a jump, by leaving or by a break; the game was already over, so
        // both give 0.
        if (watch.jump_level() == 0) return 0;
        seek_level = watch.jump_level();
    }
}

}  // namespace tovlak
