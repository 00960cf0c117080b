// The program's entry in a browser page. The page's script passes the
// options it took from the page's address (and, for a replay, the file it
// fetched); the program then runs until the player quits, after which the
// page offers to start it again. A replay dropped on the page breaks off
// what runs and plays.

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/trace.h"
#include "hosts/web/web_host.h"
#include "program/options.h"
#include "program/replay.h"
#include "program/run_program_on.h"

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
    return run_loaded_replay(host, replay, trace);
}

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
            run_program_on(host, options);
        }
        host.reset_break();
        replay.clear();
        if (take_dropped_replay(replay)) continue;
        page_program_ended(replaying ? 1 : 0);
        host.reset_break();
        take_dropped_replay(replay);
    }
}
