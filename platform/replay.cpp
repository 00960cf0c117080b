/*
 * Plays a recorded game without a window and can print its trace. run_replay reads and parses the
 * file, and play_replay sets up a headless host, resets the game's global state and runs the
 * ordinary play_game. Keys are timed by counting key_waiting calls instead of by the clock, so
 * each arrives at the same poll as recorded. The globals play_replay borrows, the current host,
 * score path and trace sink, are put back or cleared afterwards.
 */
#include "platform/replay.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/arena.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/play_loop.h"
#include "game/trace.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/startup.h"
#include "platform/video.h"

namespace {
// Feeds the replay's keys into the buffer just before the numbered calls of
// key_waiting, counting only the calls made during the game.
class KeyFeeder {
public:
    KeyFeeder(tovlak::HeadlessHost& host, const std::vector<ReplayKey>& keys) : host_(host), keys_(keys) {
        // Without keys the input is at its end from the start, as no call is needed to use them
        // up.
        host_.set_no_more_input(keys_.empty());
    }
    // With keys at calls 0, 2 and 2, the first call pushes one key, the second none and the third
    // both, after which the input is marked as ended.
    void before_call() {
        uint64_t index = calls_++;
        while (next_ < keys_.size() && keys_[next_].call_index <= index) host_.push_keystroke(keys_[next_++].code);
        if (next_ == keys_.size()) host_.set_no_more_input(true);
    }

private:
    tovlak::HeadlessHost& host_;
    // Only a reference, so the replay's key list must outlive the feeder.
    const std::vector<ReplayKey>& keys_;
    size_t next_ = 0;
    uint64_t calls_ = 0;
};

void prepare_game_state(const ReplayFile& replay) {
    // The game lives in globals, so whatever an earlier game left there is cleared first.
    game = GameState{};
    clear_arena();
    active_piece = ActivePiece{};
    set_display_adapter(adapter_code(replay.adapter));
    select_video_mode();
    // Comes after the mode is chosen, because set_video_mode loads the default palette.
    remap_palette(palette_table);
    set_background(palette_table[0]);
    game.weight_total = sum_of_weights();
    speaker_init();
    if (replay.demo) {
        game.demo_mode = -1;
        game.level = 5;
    }
}
}  // namespace

int16_t play_replay(const ReplayFile& replay, std::string& trace, const std::vector<Shot>& shots) {
    // A host of its own, without a shell: F10 in a replay starts nothing.
    tovlak::HeadlessHost host;
    for (const auto& s : shots) host.add_shot(s.at_ms, s.path);
    tovlak::set_host(&host);
    start_clock();
    // F10 re-reads the best score; a replay reads no score file.
    char saved_score_path[sizeof score_path];
    std::memcpy(saved_score_path, score_path, sizeof score_path);
    score_path[0] = '\0';
    int16_t result = 0;
    try {
        prepare_game_state(replay);
        // play_game reads the calendar at once; the clock has barely moved.
        host.set_calendar_seconds(replay.calendar - host.now_us() / 1000000);
        KeyFeeder feeder(host, replay.keys);
        // Installed only after the state is prepared, so call 0 is the first poll made by
        // play_game. The hook refers to the feeder, which lives only inside this try block.
        host.before_key_waiting = [&feeder](uint64_t) { feeder.before_call(); };
        set_trace_sink(&trace);
        result = play_game();
    } catch (const tovlak::ProgramExit&) {
        // An exit during play, whatever its status, is reported to the caller as an interruption
        // and does not unwind further.
        result = replay_interrupted;
    }
    // Reached both after a finished game and after an interrupted one.
    std::memcpy(score_path, saved_score_path, sizeof score_path);
    set_trace_sink(nullptr);
    host.before_key_waiting = nullptr;
    tovlak::set_host(nullptr);
    return result;
}

int run_replay(const Options& options) {
    std::ifstream in(options.replay_file);
    if (!in) {
        std::cerr << "tovlak: cannot read replay file " << options.replay_file << "\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    ReplayFile replay;
    std::string error;
    if (!parse_replay(text.str(), replay, error)) {
        std::cerr << "tovlak: " << options.replay_file << ": " << error << "\n";
        return 2;
    }
    std::string trace;
    int16_t result = play_replay(replay, trace, options.shots);
    // Printed before the result is checked, so an interrupted replay still shows its trace up to
    // that point.
    if (options.trace) std::cout << trace << std::flush;
    if (result == replay_interrupted) {
        std::cerr << "tovlak: replay interrupted\n";
        // Status 1 is an interrupted replay; 2 is a file that could not be read or parsed.
        return 1;
    }
    return 0;
}
