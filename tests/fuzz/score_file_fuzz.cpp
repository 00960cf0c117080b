// Feeds arbitrary bytes to the score-file loader as the score file, then
// draws the table it loaded: a short, long or damaged file must neither
// crash the loader nor put more than 39 characters of a name on screen.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "game/arena.h"
#include "game/game_state.h"
#include "game/video_mode.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "program/score_location.h"
#include "screens/high_scores.h"

namespace {

const std::string& score_file() {
    static const std::string path =
        "/tmp/tovlak-fuzz-scores-" + std::to_string(getpid()) + ".scr";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tovlak::HeadlessHost host;
    static bool started = [] {
        tovlak::set_host(&host);
        start_clock();
        set_display_adapter(adapter_vga);
        select_video_mode();
        set_score_file_override(score_file().c_str());
        build_score_path();
        return true;
    }();
    (void)started;

    FILE* f = std::fopen(score_file().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    high_scores = HighScoreTable{};
    load_high_scores();
    for (const auto& e : high_scores.entries) {
        if (std::char_traits<char>::find(e.name, sizeof e.name, '\0') == nullptr) {
            // A loaded name without its zero byte: a later strlen or copy
            // would run off the record.
            __builtin_trap();
        }
    }
    show_high_scores();
    std::remove(score_file().c_str());
    return 0;
}
