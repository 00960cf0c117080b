#include "program/replay.h"

#include <iostream>

#include "game/game_state.h"
#include "game/play_loop.h"
#include "game/prepare_machine.h"
#include "game/trace.h"
#include "toolbox/regular_file.h"
#include "screens/high_scores.h"
#include "screens/status_bar.h"

namespace tovlak {

ReplayHost::ReplayHost(Host& inner, const ReplayFile& replay) : inner_(inner), calendar_(replay.calendar) {
    feed_.reserve(replay.keys.size());
    for (const ReplayKey& key : replay.keys) feed_.add(key.call_index, key.code);
}

bool ReplayHost::key_waiting() {
    // The real host still pumps its events and pauses on lost focus; what
    // it has buffered is not the game's.
    inner_.key_waiting();
    feed_.at_key_waiting(buffer_);
    return !buffer_.empty();
}

int ReplayHost::read_char() {
    if (buffer_.empty()) {
        // Waiting for a key the replay does not have: it can only end.
        ran_out_ = true;
        return 3;
    }
    return buffer_.read_char();
}

}  // namespace tovlak

namespace {
void prepare_game_state(const ReplayFile& replay) {
    prepare_fresh_machine(adapter_code(replay.adapter));
    if (replay.demo) {
        game.demo_mode = -1;
        game.level = 5;
    }
    // The status bar shows the best score the recorded game saw.
    game.high_score = replay.high_score;
    // The game starts on the frame the title sequence leaves.
    draw_status_frame();
}
}  // namespace

int16_t play_replay_on(tovlak::Host& inner, const ReplayFile& replay, std::string& trace) {
    tovlak::ReplayHost host(inner, replay);
    return play_replay_with(host, replay, &trace);
}

int16_t play_replay_with(tovlak::ReplayHost& host, const ReplayFile& replay, std::string* trace) {
    tovlak::set_host(&host);
    // F10 re-reads the best score; a replay reads no score file.
    score_file_in_use = false;
    int16_t result = 0;
    try {
        prepare_game_state(replay);
        set_trace_sink(trace);
        result = play_game();
    } catch (const tovlak::ProgramExit&) {
        result = replay_interrupted;
    }
    score_file_in_use = true;
    set_trace_sink(nullptr);
    tovlak::set_host(nullptr);
    return result;
}

bool load_replay_file(const std::string& path, ReplayFile& replay) {
    std::string text;
    if (!read_recording_file(path, "replay file", text)) return false;
    std::string error;
    if (!parse_replay(text, replay, error)) {
        std::cerr << "tovlak: " << path << ": " << error << "\n";
        return false;
    }
    return true;
}

bool read_recording_file(const std::string& path, const char* what, std::string& text) {
    // Whatever the file is (a pipe, a device), no more than a recording.
    tovlak::FileContents file = tovlak::read_input_file(path, max_recording_bytes);
    if (file.result != tovlak::FileRead::read) {
        std::cerr << "tovlak: cannot read " << what << " " << path << ": " << file.error << "\n";
        return false;
    }
    if (file.cut) {
        std::cerr << "tovlak: " << what << " " << path << " is longer than any game can make it (more than "
                  << max_recording_bytes << " bytes)\n";
        return false;
    }
    text = std::move(file.bytes);
    return true;
}

int run_loaded_replay(tovlak::Host& host, const ReplayFile& replay, bool print_trace) {
    std::string trace;
    int16_t result = play_replay_on(host, replay, trace);
    if (print_trace) std::cout << trace << std::flush;
    if (result == replay_interrupted) {
        std::cerr << "tovlak: replay interrupted\n";
        return 1;
    }
    return 0;
}
