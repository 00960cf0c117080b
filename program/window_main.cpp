#include "program/window_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/signals.h"
#include "program/window_config.h"
#include "hosts/sdl/sdl_host.h"
#include "board_protocol/details.h"
#include "program/board_client/api.h"
#include "program/board_client/http.h"
#include "program/board_client/session.h"
#include "program/board_client/watch.h"
#include "program/replay.h"
#include "program/run_program_on.h"
#include "program/watch_line.h"
#include "program/watch_replay.h"

namespace tovlak {

namespace {

// The board played for: --board, else the settings' board line; empty for
// none. False, with the reason said, on an address that is no board's.
bool choose_board(const Options& options, const WindowConfig& config, std::string& url) {
    const std::string given = options.board_set ? options.board : config.board;
    url.clear();
    if (given.empty()) {
        if (options.daily || !options.watch.empty()) {
            std::fprintf(stderr, "tovlak: --daily and --watch need a board: --board URL, or 'board = URL' in tovlak.conf\n");
            return false;
        }
        return true;
    }
    std::string error;
    if (!board_client::normalise_board_url(given, url, error)) {
        std::fprintf(stderr, "tovlak: %s '%s': %s\n", options.board_set ? "--board" : "the settings' board line",
                     given.c_str(), error.c_str());
        return false;
    }
    return true;
}

// A recorded game played in the window with the viewer's controls; the
// title says whose game it is and where it stands.
int watch_in_window(SdlHost& h, const ReplayFile& replay, const std::string& whose, bool print_trace) {
    const ReplayFigures figures = scan_replay(replay);
    WatchHost watch(h);
    watch.set_last_level(figures.last_level);
    int64_t titled_us = 0;
    bool titled = false;
    watch.on_look = [&](WatchHost& w) {
        const int64_t now = h.monotonic_us();
        if (titled && now - titled_us < 100'000) return;
        titled = true;
        titled_us = now;
        if (!w.in_game() && w.jump_level() == 0)
            h.set_title("TOVLAK - " + whose + " - game over - Esc leaves, Home plays it again");
        else h.set_title("TOVLAK - " + whose + " - " + watch_state_line(w, figures));
    };
    bool traced = false;
    return watch_replay(watch, replay, [&](const std::string& trace) {
        titled = false;
        if (print_trace && !traced) {
            std::fwrite(trace.data(), 1, trace.size(), stdout);
            std::fflush(stdout);
        }
        traced = true;
    });
}

}  // namespace

int run_in_window(const Options& options) {
    // Every line of the settings the program cannot use is said once.
    std::vector<std::string> problems;
    const std::string config_path = window_config_path();
    WindowConfig remembered = load_window_config(config_path, &problems);
    std::string board_url;
    if (!choose_board(options, remembered, board_url)) return 2;
    const std::string board_ca = options.board_ca.empty() ? remembered.board_ca_file : options.board_ca;
    if (!board_ca.empty() && access(board_ca.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "tovlak: %s '%s': %s\n",
                     options.board_ca.empty() ? "the settings' board_ca_file" : "--board-ca", board_ca.c_str(),
                     std::strerror(errno));
        return 2;
    }
    // Without its network library a board cannot be played for; the game
    // plays on without it (a board's entry cannot be watched: said below).
    // A replay plays for no board and loads nothing. The library goes into
    // a process of its own, forked here while the program has one thread.
    std::string no_board;
    if (!board_url.empty() && options.replay_file.empty() && !board_client::http_start_apart(&no_board)) {
        if (options.watch.empty()) {
            no_board += "; playing without the board";
            std::fprintf(stderr, "tovlak: %s\n", no_board.c_str());
            board_url.clear();
        } else {
            no_board.clear();
        }
    }

    // A replay that cannot be read, or fetched, opens no window.
    ReplayFile replay;
    bool replaying = !options.replay_file.empty();
    std::string whose;
    if (replaying && !load_replay_file(options.replay_file, replay)) return 2;
    if (replaying) whose = "the game of " + std::filesystem::path(options.replay_file).filename().string();
    if (!board_url.empty() && !options.watch.empty()) {
        std::string text, error;
        if (!board_client::download_recording(board_url, options.watch, text, error, board_ca) ||
            !parse_replay(text, replay, error)) {
            std::fprintf(stderr, "tovlak: --watch %s: %s\n", options.watch.c_str(), error.c_str());
            return 1;
        }
        board_client::WatchedEntry entry;
        whose = board_client::fetch_watched_entry(board_url, options.watch, entry)
                    ? board_client::watched_entry_line(entry)
                    : "the game of entry " + options.watch;
        replaying = true;
    }

    WindowConfig wanted = remembered;
    if (options.fullscreen) wanted.fullscreen = true;
    if (options.window) wanted.fullscreen = false;
    if (options.volume >= 0) wanted.volume = options.volume;

    SdlHostSettings settings;
    settings.fullscreen = wanted.fullscreen;
    settings.volume = wanted.volume;
    settings.instant_drawing = options.speed == "instant";
    settings.focus_pause = !options.no_focus_pause;
    settings.shell_path = options.shell_path;
    settings.key_bindings = parse_key_bindings(remembered.kept_lines, &SdlHost::scancode_of, problems);
    for (const std::string& p : problems) std::fprintf(stderr, "tovlak: %s\n", p.c_str());

    catch_termination_signals();
    SdlHost h(settings);
    std::string error;
    if (!h.start(error)) {
        // No display is the same as no graphics adapter, but it is a
        // failure to start, not a choice of adapter: status 1. The reason
        // comes first, then the refusal.
        std::fprintf(stderr, "tovlak: %s\n", error.c_str());
        std::fputs("Graphics capable Video Adapter required ... SORRY\n", stdout);
        return 1;
    }

    if (!no_board.empty()) h.show_note(no_board);

    auto save_settings = [&] {
        WindowConfig left = remembered;
        left.fullscreen = h.fullscreen();
        left.volume = wanted.volume;
        // A file left alone was said at the start; it keeps what it holds.
        if (left == remembered || config_path.empty() || !remembered.left_alone.empty()) return;
        std::string why;
        if (save_window_config(config_path, left, &why)) remembered = left;
        else std::fprintf(stderr, "tovlak: cannot save the settings in %s: %s\n", config_path.c_str(), why.c_str());
    };

    // Playing for a board: its session around the window's host, until the
    // program ends.
    std::unique_ptr<board_client::BoardSession> board_session;
    if (!board_url.empty() && !replaying) {
        board_client::SessionSettings session;
        session.client.url = board_url;
        session.client.ca_file = board_ca;
        session.client.kind = options.daily ? board_client::BoardKind::daily : board_client::BoardKind::all;
        session.client.adapter = options.adapter;
        session.client.data_folder = board_client::board_data_folder();
        // A detail the board would refuse is left out, so that no game is
        // posted only to be refused.
        session.client.details = remembered.board_details;
        for (const auto& detail : board_protocol::detail_table) {
            std::string& value = session.client.details.*detail.member;
            if (value.empty() || detail.valid(value)) continue;
            std::fprintf(stderr, "tovlak: ignoring the settings' %s '%s': the board takes %s\n", detail.setting,
                         value.c_str(), detail.takes().c_str());
            value.clear();
        }
        session.client.tell = [&h](const std::string& line) {
            std::fprintf(stderr, "tovlak: board: %s\n", line.c_str());
            h.show_note("board: " + line);
        };
        session.client.log = [](const std::string& line) { std::fprintf(stderr, "tovlak: board: %s\n", line.c_str()); };
        session.remember_name = [&](const std::string& name) {
            remembered.board_details.name = name;
            WindowConfig now = remembered;
            if (save_window_config(config_path, now)) return;
            std::fprintf(stderr, "tovlak: your board name is not kept in %s\n", config_path.c_str());
        };
        board_session = std::make_unique<board_client::BoardSession>(h, std::move(session));
    }
    Host& played = board_session ? board_session->host() : static_cast<Host&>(h);

    int status = replaying ? watch_in_window(h, replay, whose, options.trace) : run_program_on(played, options);
    board_session.reset();
    save_settings();
    return status;
}

}  // namespace tovlak
