// Watching a recorded game with controls, on the headless host driven by a
// script: paused, played faster, jumped to a level and back, on to the end,
// the game stays the one the recording made.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/trace.h"
#include "host/pc_scan_codes.h"
#include "hosts/headless/headless_host.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "program/watch_replay.h"
#include "test_files.h"

namespace {

using namespace tovlak;

ReplayFile long_game() {
    ReplayFile replay;
    std::string error;
    EXPECT_TRUE(parse_replay(test_files::read_file(test_files::source_path("tests/replays/long_level_12.replay")),
                             replay, error))
        << error;
    return replay;
}

std::string whole_trace(const ReplayFile& replay) {
    std::string trace;
    play_replay(replay, trace);
    return trace;
}

// Where the line of a level's start begins in a trace; npos for none.
size_t level_line(const std::string& trace, int level) {
    const std::string line = "level " + std::to_string(level) + " ";
    if (trace.rfind(line, 0) == 0) return 0;
    const size_t at = trace.find("\n" + line);
    return at == std::string::npos ? at : at + 1;
}

// A moment of the watch, seen at a look.
struct Seen {
    int64_t real_us, game_ms;
    int level;
};

// The game's clock against the real one between two moments.
double pace(const Seen& a, const Seen& b) {
    return static_cast<double>(b.game_ms - a.game_ms) * 1000.0 / static_cast<double>(b.real_us - a.real_us);
}

TEST(Watch, PausedFasterAndJumpedTheGameIsTheWholeReplaysFromEveryMoment) {
    const ReplayFile replay = long_game();
    const std::string whole = whole_trace(replay);
    ASSERT_NE(level_line(whole, 12), std::string::npos) << "the stored game reaches level 12";

    HeadlessHost real;
    WatchHost watch(real);
    // The script, step by step: pause at level 3's start for 5 s, go on at
    // x8 (keys 8, as typed), at level 4 jump to level 5, at level 7 back to
    // it (Home, then PgDn four times), then on to the end at x8, and leave.
    int step = 0;
    Seen paused_at{}, x8_from{}, x1_from{}, x1_to{};
    std::vector<size_t> landings;  // the trace's length where each jump landed
    std::vector<std::string> traces_at_landing;
    std::string over_trace;
    int overs = 0;
    auto now = [&] { return Seen{real.now_us(), watch.game_ms(), watch.level()}; };
    watch.on_look = [&](WatchHost& w) {
        const Seen s = now();
        switch (step) {
        case 0:
            if (s.level == 2 && s.game_ms > 2000 && x1_from.real_us == 0) x1_from = s;
            if (s.level == 3) {
                x1_to = s;
                real.push_keystroke(' ');
                paused_at = s;
                step = 1;
            }
            break;
        case 1:
            if (!w.paused()) break;
            // Paused: the game's clock stands still.
            EXPECT_EQ(s.game_ms, paused_at.game_ms);
            if (s.real_us - paused_at.real_us >= 5'000'000) {
                real.push_keystroke(' ');
                real.push_keystroke('8');
                step = 2;
            }
            break;
        case 2:
            if (w.paused()) break;
            if (w.speed() == WatchSpeed::x8 && x8_from.real_us == 0) x8_from = s;
            if (s.level == 4) {
                EXPECT_GT(pace(x8_from, s), 7.5);
                EXPECT_LT(pace(x8_from, s), 8.5);
                w.command({WatchCommand::to_level, WatchSpeed::x1, 5});
                step = 3;
            }
            break;
        case 3:
        case 5:
            if (w.seeking() || s.level != 5) break;
            landings.push_back(trace_sink()->size());
            traces_at_landing.push_back(*trace_sink());
            ++step;
            break;
        case 4:
            if (s.level == 7) {
                real.push_keystroke(extended_key_code(scan::home));
                for (int i = 0; i < 4; ++i) real.push_keystroke(extended_key_code(scan::page_down));
                step = 5;
            }
            break;
        default: break;
        }
    };
    const int status = watch_replay(watch, replay, [&](const std::string& trace) {
        over_trace = trace;
        ++overs;
        // The viewer leaves at the end.
        real.push_keystroke(ascii::escape);
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(step, 6);
    EXPECT_EQ(overs, 1);
    // At x1 the game's clock kept the real one's pace.
    EXPECT_NEAR(pace(x1_from, x1_to), 1.0, 0.02);
    // Each jump landed at the start of level 5: the trace so far is the
    // whole replay's up to its level 5 line...
    ASSERT_EQ(landings.size(), 2u);
    const size_t level5 = level_line(whole, 5);
    const size_t level5_end = whole.find('\n', level5) + 1;
    for (size_t i = 0; i < landings.size(); ++i) {
        EXPECT_EQ(landings[i], level5_end);
        EXPECT_EQ(traces_at_landing[i], whole.substr(0, level5_end));
    }
    // ...and from there on it is the whole replay's, to the end.
    EXPECT_EQ(over_trace.substr(landings.back()), whole.substr(level5_end));
    EXPECT_EQ(over_trace, whole);
}

TEST(Watch, AsFastAsTheMachineGoesThenPlayedAgainFromTheEnd) {
    const ReplayFile replay = long_game();
    const std::string whole = whole_trace(replay);
    HeadlessHost real;
    WatchHost watch(real);
    real.push_keystroke('0');
    std::vector<std::string> traces;
    int64_t real_at_first_end = 0, game_at_first_end = 0;
    const int status = watch_replay(watch, replay, [&](const std::string& trace) {
        if (traces.empty()) {
            real_at_first_end = real.now_us();
            game_at_first_end = watch.game_ms();
        }
        traces.push_back(trace);
        // Over once: Home plays it again; over twice: Q leaves.
        real.push_keystroke(traces.size() == 1 ? extended_key_code(scan::home) : 'q');
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], whole);
    EXPECT_EQ(traces[1], whole);
    // As fast as it goes, the real clock hardly moved for the game's.
    EXPECT_LT(real_at_first_end / 1000, game_at_first_end / 100);
    EXPECT_EQ(watch.last_level(), 12);
}

TEST(Watch, TheFiguresOfAReplayBeforeItPlays) {
    const ReplayFile replay = long_game();
    const std::string whole = whole_trace(replay);
    const ReplayFigures figures = scan_replay(replay);
    EXPECT_EQ(figures.last_level, 12);
    const size_t end = whole.rfind("end result ");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(whole.find(" score " + std::to_string(figures.score) + " level 12", end), std::string::npos)
        << whole.substr(end, 60);
    // Some minutes of play, as a game to level 12 takes.
    EXPECT_GT(figures.length_ms, 5 * 60 * 1000);
    EXPECT_LT(figures.length_ms, 60 * 60 * 1000);
}

// Each key of the controls is listed by --help and in the manual's section
// on watching, and does what the list says.
TEST(Watch, TheControlsAreListedByHelpAndTheManualAndDoWhatTheySay) {
    const std::string help = test_files::output_of(std::string(TOVLAK_BINARY) + " --help");
    EXPECT_NE(help.find(watch_help()), std::string::npos) << help;
    const std::string manual = test_files::read_file(test_files::source_path("data/tovlak.6"));
    const size_t from = manual.find(".SS Watching\n");
    ASSERT_NE(from, std::string::npos);
    const std::string section = manual.substr(from, manual.find(".SS ", from + 1) - from);
    // The keys --help lists: the first column of its lines, "Space, P".
    std::vector<std::string> listed;
    for (const std::string& line : test_files::lines_of(watch_help())) {
        if (line.rfind("  ", 0) != 0) continue;
        const std::string keys = line.substr(2, line.find("  ", 2) - 2);
        for (size_t at = 0; at <= keys.size();) {
            const size_t comma = std::min(keys.find(", ", at), keys.size());
            listed.push_back(keys.substr(at, comma - at));
            at = comma + 2;
        }
    }

    struct Case {
        const char* key;
        int code;
        WatchCommand::Kind kind;
        WatchSpeed speed;
        int level;
    };
    const Case cases[] = {
        {"Space", ' ', WatchCommand::toggle_pause, WatchSpeed::x1, 0},
        {"P", 'p', WatchCommand::toggle_pause, WatchSpeed::x1, 0},
        {"1", '1', WatchCommand::set_speed, WatchSpeed::x1, 0},
        {"2", '2', WatchCommand::set_speed, WatchSpeed::x2, 0},
        {"4", '4', WatchCommand::set_speed, WatchSpeed::x4, 0},
        {"8", '8', WatchCommand::set_speed, WatchSpeed::x8, 0},
        {"0", '0', WatchCommand::set_speed, WatchSpeed::fastest, 0},
        {"F", 'F', WatchCommand::set_speed, WatchSpeed::fastest, 0},
        {"Right", extended_key_code(scan::right), WatchCommand::speed_up, WatchSpeed::x1, 0},
        {"Left", extended_key_code(scan::left), WatchCommand::speed_down, WatchSpeed::x1, 0},
        {"PgDn", extended_key_code(scan::page_down), WatchCommand::next_level, WatchSpeed::x1, 0},
        {"PgUp", extended_key_code(scan::page_up), WatchCommand::level_back, WatchSpeed::x1, 0},
        {"Home", extended_key_code(scan::home), WatchCommand::to_level, WatchSpeed::x1, 1},
        {"Esc", ascii::escape, WatchCommand::leave, WatchSpeed::x1, 0},
        {"Q", 'q', WatchCommand::leave, WatchSpeed::x1, 0},
    };
    for (const Case& c : cases) {
        const std::string key = c.key;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), key), 1) << key;
        EXPECT_NE(section.find(key), std::string::npos) << key;
        const WatchCommand got = watch_command_of_key(c.code);
        EXPECT_EQ(got.kind, c.kind) << key;
        if (c.kind == WatchCommand::set_speed) {
            EXPECT_EQ(got.speed, c.speed) << key;
        }
        if (c.kind == WatchCommand::to_level) {
            EXPECT_EQ(got.level, c.level) << key;
        }
    }
    EXPECT_EQ(listed.size(), std::size(cases));
    // The game's own keys that are no control do nothing.
    for (int code :
         {int{'r'}, extended_key_code(scan::up), extended_key_code(scan::down), extended_key_code(scan::f10)})
        EXPECT_EQ(watch_command_of_key(code).kind, WatchCommand::none) << code;
}

// PgUp, PgDn and Home land where the list says, from within a level, from
// its first moments and from the end; past the last level there is none.
TEST(Watch, TheLevelKeysLandWhereTheySay) {
    const ReplayFile replay = long_game();
    const int pg_up = extended_key_code(scan::page_up), pg_down = extended_key_code(scan::page_down),
              home = extended_key_code(scan::home);
    struct Case {
        const char* what;
        int level;        // pressed in this level (0: once the game is over)
        int64_t into_ms;  // this long into it
        std::vector<int> keys;
        int lands;  // the level whose start it lands at; 0: no jump
    };
    const Case cases[] = {
        {"PgUp within a level", 7, 5000, {pg_up}, 7},
        {"PgUp at a level's start", 7, 0, {pg_up}, 6},
        {"PgDn three times", 3, 1000, {pg_down, pg_down, pg_down}, 6},
        {"Home", 9, 1000, {home}, 1},
        {"PgUp once over", 0, 0, {pg_up}, 12},
        {"PgDn once over", 0, 0, {pg_down}, 0},
        {"PgDn in the last level", 12, 1000, {pg_down}, 0},
    };
    for (const Case& c : cases) {
        HeadlessHost real;
        WatchHost watch(real);
        watch.set_last_level(scan_replay(replay).last_level);
        real.push_keystroke('0');
        int level_seen = 0;
        int64_t level_from_ms = 0;
        bool pressed = false, over = false, restarted = false;
        int64_t pressed_ms = 0;
        int landed = 0;
        watch.on_look = [&](WatchHost& w) {
            if (w.level() != level_seen) {
                level_seen = w.level();
                level_from_ms = w.game_ms();
            }
            if (!pressed && c.level > 0 && w.in_game() && !w.seeking() && w.level() == c.level &&
                w.game_ms() - level_from_ms >= c.into_ms) {
                for (int k : c.keys) real.push_keystroke(k);
                pressed = true;
                pressed_ms = w.game_ms();
                return;
            }
            // A jump starts the game again: its clock from 0.
            if (pressed && w.game_ms() < pressed_ms) restarted = true;
            if (restarted && landed == 0 && w.in_game() && !w.seeking() && w.level() > 0) landed = w.level();
            if (pressed && landed > 0) real.push_keystroke('q');
        };
        watch_replay(watch, replay, [&](const std::string&) {
            if (!over && c.level == 0) {
                for (int k : c.keys) real.push_keystroke(k);
                pressed = true;
                pressed_ms = watch.game_ms();
            }
            // A jump that comes to nothing leaves the game over: leave.
            if (over || c.lands == 0) real.push_keystroke('q');
            over = true;
        });
        EXPECT_TRUE(pressed) << c.what;
        EXPECT_EQ(landed, c.lands) << c.what;
    }
}

}  // namespace
