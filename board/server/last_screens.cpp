/*
 * Keeps PNG pictures in a folder, one file per id, and has a child process draw those it lacks.
 * picture() claims the id under the lock, fetches the recording and runs draw() without it, then
 * locks again so that keep() can store the result and evict the oldest. draw() pipes the recording
 * to the child and the PNG back; draw_last_screen_main() does the child's work under resource
 * limits. The mutex guards kept_ (eviction order), kept_set_ (the same ids for lookup) and
 * making_.
 */
#include "board/server/last_screens.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <vector>

#include "board/server/limits.h"
#include "board/verify.h"
#include "host/screen_png.h"
#include "program/replay_file.h"

extern char** environ;

namespace board {

namespace fs = std::filesystem;

namespace {

// Steady time, so a change of the system clock neither stretches nor cuts short the child's
// deadline.
int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Soft and hard limit are set alike, so an unprivileged process cannot raise it again.
void set_limit(int resource, rlim_t value) {
    const rlimit r{value, value};
    setrlimit(resource, &r);
}

bool address_sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace

// At least one picture is kept, or keep() would evict the one it had just stored. A folder holding
// more than max_kept is not trimmed here but at the next keep().
LastScreens::LastScreens(std::string folder, std::string program, const WorkerLimits& limits, int max_kept)
    : folder_(std::move(folder)),
      program_(std::move(program)),
      limits_(limits),
      max_kept_(static_cast<size_t>(std::max(1, max_kept))) {
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
    // The pictures kept by an earlier run, oldest first.
    std::vector<std::pair<fs::file_time_type, int64_t>> found;
    for (const auto& f : fs::directory_iterator(folder_)) {
        const std::string name = f.path().filename().string();
        if (f.path().extension() != ".png" || !f.is_regular_file()) continue;
        try {
            // stoll reads the leading number, 42 from "42.png"; a name that starts with none
            // throws and is skipped.
            found.emplace_back(f.last_write_time(), std::stoll(name));
        } catch (const std::exception&) {
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto& [when, id] : found) {
        kept_.push_back(id);
        kept_set_.insert(id);
    }
}

std::string LastScreens::path_of(int64_t id) const { return folder_ + "/" + std::to_string(id) + ".png"; }

bool LastScreens::is_kept(int64_t id) const {
    std::lock_guard lock(mutex_);
    return kept_set_.count(id) > 0;
}

// Reads just the first 24 bytes, which hold all that png_size needs. The file is opened after the
// lock is released, so it may have been evicted by then; the read fails and the answer is false.
bool LastScreens::kept_size(int64_t id, int& width, int& height) const {
    if (!is_kept(id)) return false;
    std::ifstream in(path_of(id), std::ios::binary);
    std::string header(24, '\0');
    in.read(header.data(), 24);
    return in && png_size(header, width, height);
}

LastScreens::Picture LastScreens::picture(int64_t id, const std::function<std::optional<std::string>()>& recording) {
    {
        std::lock_guard lock(mutex_);
        if (kept_set_.count(id)) {
            std::ifstream in(path_of(id), std::ios::binary);
            std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that could not be opened has its fail bit set, so the picture is drawn again
            // instead of being returned empty.
            if (in.good() || in.eof()) return {Outcome::kept, std::move(png)};
        }
        // Nobody waits: a second request for an id being drawn, or one beyond the bound, gets busy
        // at once.
        if (making_.count(id) || making_.size() >= static_cast<size_t>(pictures_made_at_once))
            return {Outcome::busy, {}};
        making_.insert(id);
    }
    std::optional<std::string> png;
    try {
        if (const auto text = recording()) png = draw(*text);
    } catch (...) {
        // The claim must go on this path too, or the id would stay busy and hold one of the places
        // until a restart.
        std::lock_guard lock(mutex_);
        making_.erase(id);
        throw;
    }
    std::lock_guard lock(mutex_);
    making_.erase(id);
    if (!png) return {Outcome::failed, {}};
    // If storing fails, the picture is still returned; a later request draws it anew.
    keep(id, *png);
    return {Outcome::made, std::move(*png)};
}

// With the lock held.
void LastScreens::keep(int64_t id, const std::string& png) {
    // Written under another name and then renamed, so a half-written file never stands under the
    // .png name. A leftover .tmp is passed over by the constructor, which takes only .png.
    const std::string path = path_of(id), temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) return;
    kept_.push_back(id);
    kept_set_.insert(id);
    while (kept_.size() > max_kept_) {
        fs::remove(path_of(kept_.front()), error);
        kept_set_.erase(kept_.front());
        kept_.pop_front();
    }
}

// The child is spawned (not forked: the server has threads), handed the
// recording on a pipe, and killed at the wall-clock deadline.
std::optional<std::string> LastScreens::draw(const std::string& recording) const {
    // Close-on-exec keeps these ends out of other children spawned meanwhile, whose copies would
    // hold back the end of file. The dup2 actions make copies 0 and 1 without that flag.
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return std::nullopt;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    const std::string cpu = std::to_string(limits_.cpu_seconds), memory = std::to_string(limits_.memory_mb),
                      ticks = std::to_string(limits_.max_ticks);
    char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>("--draw-last-screen"),
                    const_cast<char*>(cpu.c_str()),      const_cast<char*>(memory.c_str()),
                    const_cast<char*>(ticks.c_str()),    nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here; while this process held from_child[1], reading could never
    // reach end of file.
    close(to_child[0]);
    close(from_child[1]);
    if (spawned != 0) {
        close(to_child[1]);
        close(from_child[0]);
        return std::nullopt;
    }
    // A blocking write of a recording larger than the pipe would hold this thread past the
    // deadline.
    fcntl(to_child[1], F_SETFL, O_NONBLOCK);
    const int64_t deadline = monotonic_ms() + int64_t{limits_.wall_seconds} * 1000;
    size_t written = 0;
    std::string png;
    bool ok = true;
    int writing = to_child[1];
    for (;;) {
        pollfd fds[2] = {{from_child[0], POLLIN, 0}, {writing, POLLOUT, 0}};
        const int64_t left = deadline - monotonic_ms();
        if (left <= 0) {
            ok = false;
            break;
        }
        const int n = poll(fds, writing >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (writing >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = write(writing, recording.data() + written, recording.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // A real write error, such as the child having closed its input, ends the sending but
            // not the loop: the child's output and exit status still decide.
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = recording.size();
            if (written == recording.size()) {
                // Closing the pipe is what tells the child that the recording is complete.
                close(writing);
                writing = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[16384];
            const ssize_t r = read(from_child[0], chunk, sizeof chunk);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            png.append(chunk, static_cast<size_t>(r));
            // Bounds the memory a child's output can take here.
            if (png.size() > max_picture_bytes) {
                ok = false;
                break;
            }
        }
    }
    if (writing >= 0) close(writing);
    close(from_child[0]);
    // The child has not been waited for yet, so its pid cannot have passed to another process.
    if (!ok) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    int width = 0, height = 0;
    if (!png_size(png, width, height)) return std::nullopt;
    return png;
}

// The limits come before any input is read, so parsing and drawing both run under them. The result
// is an exit status: 0 once the whole PNG is written, and draw() takes any other as failure.
int draw_last_screen_main(int cpu_seconds, int64_t memory_mb, uint64_t max_ticks) {
    set_limit(RLIMIT_CPU, static_cast<rlim_t>(cpu_seconds));
    // The address sanitizer reserves terabytes of address space: no bound then.
    if (!address_sanitized()) set_limit(RLIMIT_AS, static_cast<rlim_t>(memory_mb) << 20);
    // No file may grow, but pipes are not subject to this limit, so the PNG can still go out on
    // descriptor 1.
    set_limit(RLIMIT_FSIZE, 0);
    set_limit(RLIMIT_CORE, 0);
    set_limit(RLIMIT_NPROC, 0);
    try {
        std::string text;
        char chunk[16384];
        for (ssize_t n; (n = read(0, chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return 1;
            text.append(chunk, static_cast<size_t>(n));
            if (text.size() > max_posted_recording_bytes) return 1;
        }
        ReplayFile replay;
        std::string error, png;
        if (!parse_replay(text, replay, error)) return 1;
        // The replay that draws every pixel, so its screen is the game's last.
        const Verdict v = reference_verdict_by_drawing(replay, VerifyLimits{max_ticks});
        // A recording whose replay does not end in game over has no last screen to show.
        if (v.end != GameEnd::game_over || !tovlak::encode_screen_png(png)) return 1;
        // A write to a pipe may take only part of the data, so it goes on from done.
        for (size_t done = 0; done < png.size();) {
            const ssize_t n = write(1, png.data() + done, png.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 1;
            done += static_cast<size_t>(n);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return 3;
    }
}

// Checks the signature and that the first chunk is IHDR, then takes width at byte 16 and height at
// byte 20. Bytes 0, 0, 1, 64 give 320.
bool png_size(const std::string& png, int& width, int& height) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || png.compare(0, 8, reinterpret_cast<const char*>(signature), 8) != 0 ||
        png.compare(12, 4, "IHDR") != 0)
        return false;
    auto big_endian = [&](size_t at) {
        // Through unsigned char, as a signed char of 0x80 or more would spread its sign over the
        // higher bytes. A size with its top bit set comes out negative and is refused below.
        return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 |
                                static_cast<unsigned char>(png[at + 1]) << 16 |
                                static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    };
    width = big_endian(16);
    height = big_endian(20);
    return width > 0 && height > 0;
}

}  // namespace board
