// The real program, killed at random moments of a headless game and of its
// score-file save: the score file is always the old table or the new one,
// byte for byte, SIGTERM and SIGINT still end it cleanly, and whatever a
// killed save leaves behind is its one temporary file, which the next save
// replaces.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int trials = 200;

using test_files::read_file;
using test_files::write_file;

// Ten records of 46 bytes with low scores, so that any game qualifies.
std::string old_table() {
    std::string bytes;
    for (int i = 0; i < 10; ++i) {
        std::string name = "Old " + std::to_string(i);
        name.resize(40, '\0');
        int32_t score = 10 - i;
        int16_t level = 1;
        bytes += name;
        bytes.append(reinterpret_cast<const char*>(&score), 4);
        bytes.append(reinterpret_cast<const char*>(&level), 2);
    }
    return bytes;
}

// Start a game from the title page, let it overflow, type a name at the
// game-over screen (which saves the table), then leave from the next title.
constexpr const char* keys = "500 Space\n600000 K\n600001 Enter\n600500 Esc\n";

using test_files::Child;

Child start(const fs::path& dir) {
    std::string scores = (dir / "TOVLAK.SCR").string();
    std::string key_file = (dir / "keys").string();
    return test_files::start_quietly({TOVLAK_BINARY, "--headless", "--scores", scores, "--calendar", "1766400000",
                                      "--keys", key_file, "--until", "700000"});
}

// Waits up to timeout for the child to end; false if it is still running.
bool wait_for_end(const Child& c, std::chrono::microseconds timeout) {
    pollfd p{c.pidfd, POLLIN, 0};
    timespec ts{static_cast<time_t>(timeout.count() / 1000000), static_cast<long>(timeout.count() % 1000000) * 1000};
    return ppoll(&p, 1, &ts, nullptr) > 0;
}

// The child's wait status; kills it if it does not end within ten seconds.
int reap(const Child& c) {
    if (!wait_for_end(c, std::chrono::seconds(10))) {
        ADD_FAILURE() << "the program did not end within 10 s of the signal";
        kill(c.pid, SIGKILL);
    }
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.pidfd);
    return status;
}

enum class Moment { play, save };

struct Case {
    const char* name;
    int signal;
    Moment moment;
};

class KillTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        scratch_.emplace("kill");
        dir_ = scratch_->path();
        old_ = old_table();
        // One run to the end gives the new table and the length of a run.
        prepare();
        auto begin = std::chrono::steady_clock::now();
        Child c = start(dir_);
        int status = reap(c);
        run_length_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        new_ = read_file(dir_ / "TOVLAK.SCR");
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    static void prepare() {
        scratch_->clear();
        write_file(dir_ / "TOVLAK.SCR", old_);
        write_file(dir_ / "keys", keys);
    }

    // Files in the folder besides the score file and the keys.
    static std::vector<std::string> strays() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename();
            if (name != "TOVLAK.SCR" && name != "keys") names.push_back(name);
        }
        return names;
    }

    static inline std::optional<test_files::ScratchDir> scratch_;
    static inline fs::path dir_;
    static inline std::string old_, new_;
    static inline std::chrono::microseconds run_length_{};
};

TEST_P(KillTest, ScoreFileIsTheOldOrTheNewTable) {
    const Case& k = GetParam();
    ASSERT_EQ(old_.size(), 460u);
    ASSERT_EQ(new_.size(), 460u);
    ASSERT_NE(new_, old_) << "the game did not save a new table";
    std::mt19937 random(static_cast<unsigned>(k.signal * 31 + static_cast<int>(k.moment)));
    int clean_exits = 0, killed = 0, saw_new = 0, left_temporary = 0;

    for (int trial = 0; trial < trials; ++trial) {
        prepare();
        int watch = -1;
        if (k.moment == Moment::save) {
            watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
        }
        Child c = start(dir_);
        ASSERT_GT(c.pid, 0);
        if (k.moment == Moment::play) {
            // Anywhere in the run, start-up and save included.
            std::uniform_int_distribution<int64_t> at(0, run_length_.count() * 3 / 4);
            wait_for_end(c, std::chrono::microseconds(at(random)));
        } else {
            // The first write to the directory is the save beginning; then
            // up to a few hundred microseconds more, into the write, the
            // flush and the rename.
            pollfd fds[2] = {{watch, POLLIN, 0}, {c.pidfd, POLLIN, 0}};
            poll(fds, 2, 10000);
            std::uniform_int_distribution<int64_t> after(0, 400);
            wait_for_end(c, std::chrono::microseconds(after(random)));
            close(watch);
        }
        kill(c.pid, k.signal);
        int status = reap(c);

        std::string now = read_file(dir_ / "TOVLAK.SCR");
        ASSERT_TRUE(now == old_ || now == new_)
            << "trial " << trial << ": a torn score file of " << now.size() << " bytes";
        saw_new += now == new_;

        // At most the one temporary name, and the next save replaces it.
        const std::vector<std::string> left = strays();
        ASSERT_TRUE(left.empty() || left == std::vector<std::string>{"TOVLAK.SCR.tmp"})
            << "trial " << trial << ": left " << left.front();
        left_temporary += !left.empty();
        ASSERT_TRUE(write_high_score_file((dir_ / "TOVLAK.SCR").string(), default_high_scores));
        ASSERT_EQ(strays(), std::vector<std::string>{}) << "trial " << trial << ": the next save left a file";
        if (WIFSIGNALED(status)) {
            ASSERT_EQ(WTERMSIG(status), k.signal) << "trial " << trial << ": died of another signal";
            ++killed;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "trial " << trial;
            ASSERT_EQ(WEXITSTATUS(status), 0) << "trial " << trial;
            ++clean_exits;
        }
        if (k.signal != SIGKILL && k.moment == Moment::save) {
            // The break waits for the next console service: the save
            // completes and the program leaves cleanly.
            EXPECT_TRUE(WIFEXITED(status)) << "trial " << trial;
            EXPECT_EQ(now, new_) << "trial " << trial << ": the save was broken off";
        }
    }
    if (k.signal == SIGKILL && k.moment == Moment::save) {
        // The kills really landed both before and after the rename.
        EXPECT_GT(saw_new, 0);
        EXPECT_LT(saw_new, trials);
    }
    RecordProperty("clean_exits", clean_exits);
    RecordProperty("killed", killed);
    RecordProperty("left_temporary", left_temporary);
}

// Named in test names and failures by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Signals, KillTest,
    ::testing::Values(Case{"KillDuringPlay", SIGKILL, Moment::play}, Case{"TermDuringPlay", SIGTERM, Moment::play},
                      Case{"IntDuringPlay", SIGINT, Moment::play}, Case{"KillDuringSave", SIGKILL, Moment::save},
                      Case{"TermDuringSave", SIGTERM, Moment::save}, Case{"IntDuringSave", SIGINT, Moment::save}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
