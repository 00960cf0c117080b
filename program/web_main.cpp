// The program's entry in a browser page. The page's script passes the
// options it took from the page's address (and, for a replay, the file it
// fetched); the program then runs until the player quits, after which the
// page offers to start it again. A replay dropped on the page breaks off
// what runs and plays. Every real game is recorded for the board that
// serves the page, if one does (the page's tovlak-board.js), and takes its
// seed from the board's ticket.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/trace.h"
#include "hosts/web/web_host.h"
#include "program/board_client/name_prompt.h"
#include "program/options.h"
#include "program/record.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "program/run_program_on.h"
#include "program/startup.h"
#include "program/watch_replay.h"

// The path of the replay file waiting to be played (dropped on the page)
// into out; false when none waits.
EM_JS(int, page_take_replay_into, (char* out, int size), {
    const path = TovlakPage.takeReplay();
    if (!path) return 0;
    stringToUTF8(path, out, size);
    return 1;
});
// Shows that the program has ended and waits for a key or a click.
EM_ASYNC_JS(void, page_program_ended, (int replay), { await TovlakPage.programEnded(replay); });
// The replay file the page handed on cannot be played, for the reason given.
EM_JS(void, page_replay_refused, (const char* why), { TovlakPage.replayRefused(UTF8ToString(why)); });
EM_JS(void, page_say, (const char* text), { TovlakPage.say(UTF8ToString(text)); });
// The board's side of the page. The calendar second of the ticket in hand
// for the game that starts now, or -1: the clock's.
EM_JS(double, page_board_take_ticket, (), { return TovlakPage.board.takeTicket(); });
// A real game ended (result 27: left with Escape); replay is its recording.
EM_JS(void, page_board_game_ended, (const char* replay, int result), {
    TovlakPage.board.gameEnded(UTF8ToString(replay), result);
});
// The game-over screen is done (key: what it returned); true when the board
// wants the player's name now.
EM_JS(int, page_board_wants_name, (int key), { return TovlakPage.board.gameOver(key) ? 1 : 0; });
EM_JS(void, page_board_named, (const char* name), { TovlakPage.board.named(UTF8ToString(name)); });
// Where a watched replay stands, for the page's controls.
EM_JS(void, page_watch_state,
      (int level, int last_level, double game_ms, double length_ms, int paused, int speed, int seek_level, int over),
      { TovlakPage.watchState(level, last_level, game_ms, length_ms, paused, speed, seek_level, over); });
// The next of the page's watch controls as the key that gives it, or -1
// with the level to jump to; 0 when none waits.
EM_JS(int, page_watch_take, (int* level), {
    const c = TovlakPage.takeWatchCommand();
    if (!c) return 0;
    if (c.level) {
        HEAP32[level >> 2] = c.level;
        return -1;
    }
    return c.key;
});

// The largest recording the program reads, for the page, which fetches a
// replay and refuses one larger before the program runs: one figure for
// both. Called once the module is instantiated, before the runtime starts:
// it needs nothing initialised.
extern "C" EMSCRIPTEN_KEEPALIVE int tovlak_max_recording_bytes() {
    static_assert(max_recording_bytes <= static_cast<size_t>(INT32_MAX));
    return static_cast<int>(max_recording_bytes);
}

namespace {

// Takes the page's own options out of argv; the rest are the program's.
bool take_flag(std::vector<char*>& args, const char* flag) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (std::strcmp(args[i], flag) == 0) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

bool take_dropped_replay(std::string& path) {
    char buffer[256];
    if (!page_take_replay_into(buffer, sizeof buffer)) return false;
    path = buffer;
    return true;
}

// The page's copy of the file, which it read within the size limit of a
// recording; the page shows why when it is no replay.
int play_replay_file(tovlak::WebHost& host, const std::string& path, bool trace) {
    ReplayFile replay;
    std::string why;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "it could not be read";
    } else {
        std::stringstream text;
        text << in.rdbuf();
        if (!parse_replay(text.str(), replay, why)) why = "it is no recorded game (" + why + ")";
    }
    if (!why.empty()) {
        page_replay_refused(why.c_str());
        return 2;
    }
    // Played with the page's controls, which the keys give too.
    const tovlak::ReplayFigures figures = tovlak::scan_replay(replay);
    tovlak::WatchHost watch(host);
    watch.set_last_level(figures.last_level);
    int64_t told_us = 0;
    bool told = false;
    auto tell = [&](tovlak::WatchHost& w, bool over) {
        page_watch_state(w.level(), figures.last_level, static_cast<double>(w.game_ms()),
                         static_cast<double>(figures.length_ms), w.paused() ? 1 : 0, static_cast<int>(w.speed()),
                         w.seek_level(), over ? 1 : 0);
    };
    watch.on_look = [&](tovlak::WatchHost& w) {
        int level = 0;
        for (int key; (key = page_watch_take(&level)) != 0;)
            w.command(key > 0 ? tovlak::watch_command_of_key(key)
                              : tovlak::WatchCommand{tovlak::WatchCommand::to_level, tovlak::WatchSpeed::x1, level});
        const int64_t now = host.monotonic_us();
        if (told && now - told_us < 100'000) return;
        told = true;
        told_us = now;
        tell(w, false);
    };
    return tovlak::watch_replay(
        watch, replay,
        [&](const std::string& lines) {
            if (trace) std::cout << lines << std::flush;
            tell(watch, true);
        },
        false);
}

// Around the page's host while a program runs: every real game recorded,
// its seed from the board's ticket when the page holds one, handed to the
// page as it ends; after the game-over screen the board's name for the
// player is asked, below the table, when the page has none yet.
class PageBoard {
public:
    // after_game: called at each real game's end, once the recording stopped.
    PageBoard(tovlak::Host& inner, const std::string& adapter, std::function<void()> after_game)
        : recorder_(inner, adapter,
                    tovlak::GameRecorder{[]() -> std::optional<int64_t> {
                                             const double calendar = page_board_take_ticket();
                                             if (!(calendar >= 0)) return std::nullopt;
                                             return static_cast<int64_t>(calendar);
                                         },
                                         [after_game](const ReplayFile& replay, int16_t result) {
                                             page_board_game_ended(tovlak::format_replay(replay).c_str(), result);
                                             if (after_game) after_game();
                                         }}) {
        game_hooks.over = [](int16_t key) {
            if (page_board_wants_name(key)) page_board_named(tovlak::board_client::ask_board_name().c_str());
        };
    }
    ~PageBoard() { game_hooks.over = nullptr; }
    PageBoard(const PageBoard&) = delete;
    PageBoard& operator=(const PageBoard&) = delete;

    tovlak::Host& host() { return recorder_; }

private:
    tovlak::RecordingHost recorder_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    tovlak::WebHostSettings settings;
    settings.virtual_time = take_flag(args, "--virtual-time");
    Options options;
    std::string error;
    if (!parse_options(static_cast<int>(args.size()), args.data(), options, error)) {
        std::fprintf(stderr, "tovlak: %s\n", error.c_str());
        page_say("The page's address asks for something the game does not know.");
        return 2;
    }
    settings.instant_drawing = options.speed == "instant";
    settings.focus_pause = !options.no_focus_pause;
    if (options.volume >= 0) settings.volume = options.volume;
    if (options.calendar_set) settings.calendar = options.calendar;
    tovlak::WebHost host(settings);
    // With --trace a game played live traces to the console too.
    std::string live_trace;
    const bool trace_live = options.trace && options.replay_file.empty();

    std::string replay = options.replay_file;
    for (;;) {
        const bool replaying = !replay.empty();
        // A replay prints its trace when it ends; a live game as it goes.
        host.set_console_source(trace_live && !replaying ? &trace_sink : nullptr);
        if (replaying) play_replay_file(host, replay, options.trace);
        else {
            live_trace.clear();
            if (trace_live) set_trace_sink(&live_trace);
            // The recording of a game takes its trace while it lasts; a live
            // trace goes on after it.
            PageBoard board(host, options.adapter, [&] {
                if (!trace_live) return;
                live_trace.clear();
                set_trace_sink(&live_trace);
            });
            run_program_on(board.host(), options);
        }
        host.reset_break();
        replay.clear();
        if (take_dropped_replay(replay)) continue;
        page_program_ended(replaying ? 1 : 0);
        host.reset_break();
        take_dropped_replay(replay);
    }
}
