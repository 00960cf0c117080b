#pragma once
// Pictures of entries' last screens for their pages and link previews: the
// headless host's picture of the moment an entry's replay ends, drawn by
// the game's own core in a child process (this program, run with
// --draw-last-screen) under the verifiers' limits of CPU time, memory and
// time on the clock. Each is made once and kept as ID.png in a folder,
// bounded in number (the oldest go first) and each in size.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "board/server/verifying_workers.h"

namespace board {

class LastScreens {
public:
    // folder is made when missing; program is the board server's own binary.
    LastScreens(std::string folder, std::string program, const WorkerLimits& limits, int max_kept);

    enum class Outcome { made, kept, busy, failed };
    struct Picture {
        Outcome outcome = Outcome::failed;
        std::string png;
    };
    // The entry's picture from the folder, or made from the recording that
    // recording() gives (nullopt: none is kept). busy when as many are being
    // made as may be at once, or this one is.
    Picture picture(int64_t id, const std::function<std::optional<std::string>()>& recording);
    bool is_kept(int64_t id) const;
    // A kept picture's size.
    bool kept_size(int64_t id, int& width, int& height) const;
    std::string path_of(int64_t id) const;

private:
    std::optional<std::string> draw(const std::string& recording) const;
    void keep(int64_t id, const std::string& png);

    std::string folder_, program_;
    WorkerLimits limits_;
    size_t max_kept_;
    mutable std::mutex mutex_;
    std::deque<int64_t> kept_;  // oldest first
    std::set<int64_t> kept_set_, making_;
};

// The child's side: reads a recording on standard input, writes the PNG of
// its last screen on standard output; the exit status says whether it could.
int draw_last_screen_main(int cpu_seconds, int64_t memory_mb, uint64_t max_ticks);

// The picture's size, from a PNG's header.
bool png_size(const std::string& png, int& width, int& height);

}  // namespace board
