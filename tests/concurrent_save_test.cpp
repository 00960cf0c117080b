// Two copies of the game saving into one score file: every entry each of
// them made is in the file afterwards, whether the saves meet by chance
// (two real programs ending together) or one copy saves while the other
// waits at its name entry.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/constants.h"
#include "headless_fixture.h"
#include "program/score_location.h"
#include "screens/game_over.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"
#include "tests/stopped_holder.h"

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::source_path;
using test_files::write_file;

namespace {

using stopped_holder::low_table;

HighScoreTable file_table(const fs::path& file) {
    HighScoreTable t{};
    std::string b = read_file(file);
    decode_high_scores(reinterpret_cast<const uint8_t*>(b.data()), b.size(), t, 10);
    return t;
}

int count_name(const HighScoreTable& t, const char* name) {
    int n = 0;
    for (const auto& e : t.entries) n += std::strcmp(e.name, name) == 0;
    return n;
}

// A headless game from the title page to game over that types `name`,
// saves, and leaves from the next title page.
std::string keys_typing(const std::string& name) {
    std::string keys = "500 Space\n";
    int64_t at = 600000;
    for (char c : name) keys += std::to_string(at++) + " " + c + "\n";
    keys += std::to_string(at) + " Enter\n600500 Esc\n";
    return keys;
}

using test_files::Child;

Child start_game(const fs::path& scores, const fs::path& keys) {
    return test_files::start_quietly({TOVLAK_BINARY, "--headless", "--scores", scores.string(), "--calendar",
                                      "1766400000", "--keys", keys.string(), "--until", "700000"});
}

// The exit status, or -1 when the program did not end within ten seconds
// (it is killed then).
int finish(const Child& c) {
    pollfd p{c.pidfd, POLLIN, 0};
    bool ended = poll(&p, 1, 10000) > 0;
    if (!ended) kill(c.pid, SIGKILL);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.pidfd);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ConcurrentSaveTest : public HeadlessTest {
protected:
    void TearDown() override {
        host().before_key_waiting = nullptr;
        set_score_file_override("");
        HeadlessTest::TearDown();
    }
    void write_keys(const char* file, const std::string& name) { write_file(dir_ / file, keys_typing(name)); }
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "TOVLAK.SCR" && e.path().extension() != ".keys")
                names.push_back(e.path().filename());
        return names;
    }
    const test_files::ScratchDir scratch_{"concurrent"};
    const fs::path dir_ = scratch_.path(), file_ = dir_ / "TOVLAK.SCR";
};

}  // namespace

TEST_F(ConcurrentSaveTest, TwoGamesEndingTogetherBothKeepTheirEntries) {
    constexpr int pairs = 200;
    write_keys("a.keys", "Ann");
    write_keys("b.keys", "Bob");
    int lost = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        ASSERT_TRUE(write_high_score_file(file_.c_str(), low_table()));
        Child a = start_game(file_, dir_ / "a.keys");
        Child b = start_game(file_, dir_ / "b.keys");
        ASSERT_EQ(finish(a), 0) << "pair " << pair;
        ASSERT_EQ(finish(b), 0) << "pair " << pair;
        HighScoreTable t = file_table(file_);
        ASSERT_EQ(read_file(file_).size(), 460u) << "pair " << pair;
        lost += count_name(t, "Ann") != 1 || count_name(t, "Bob") != 1;
        ASSERT_EQ(count_name(t, "Old 0"), 1) << "pair " << pair << ": the old best entry stays";
    }
    EXPECT_EQ(lost, 0) << "pairs that lost an entry, of " << pairs;
    EXPECT_EQ(strays(), std::vector<std::string>{}) << "no temporary file is left";
}

TEST_F(ConcurrentSaveTest, AnEntrySavedDuringAnotherCopysNameEntryStays) {
    ASSERT_TRUE(write_high_score_file(file_.c_str(), low_table()));
    set_score_file_override(file_.c_str());
    build_score_path();
    high_scores = default_high_scores;
    write_keys("other.keys", "Other");

    // This copy has read the file and shows its new row: while it waits for
    // the name, the other copy plays a whole game and saves.
    bool other_ran = false;
    host().before_key_waiting = [&](uint64_t) {
        if (other_ran) return;
        other_ran = true;
        EXPECT_EQ(finish(start_game(file_, dir_ / "other.keys")), 0);
        EXPECT_EQ(count_name(file_table(file_), "Other"), 1) << "the other copy saved";
    };
    int64_t at = 100;
    for (char c : std::string("Here")) host().schedule_key(at += 100, c);
    host().schedule_key(at + 100, key_enter);
    game.score = 5;  // between the old entries 5 and 6
    game.level = 3;
    EXPECT_EQ(run_game_over(), key_enter);
    ASSERT_TRUE(other_ran);

    HighScoreTable t = file_table(file_);
    EXPECT_EQ(count_name(t, "Other"), 1) << "the other copy's entry was kept";
    EXPECT_EQ(count_name(t, "Here"), 1);
    // Both entries went in by the table's rule: the other game's score is
    // the best, this one lands below the old 5 (equal goes below).
    EXPECT_STREQ(t.entries[0].name, "Other");
    EXPECT_STREQ(t.entries[7].name, "Here");
    EXPECT_EQ(t.entries[7].score, 5);
    EXPECT_EQ(t.entries[7].level, 3);
    EXPECT_STREQ(t.entries[9].name, "Old 7") << "two entries came in, two dropped out";
    uint8_t in_memory[score_file_size], saved[score_file_size];
    encode_high_scores(high_scores, in_memory);
    encode_high_scores(t, saved);
    EXPECT_EQ(std::memcmp(in_memory, saved, score_file_size), 0) << "the table in memory is the one saved";
    EXPECT_EQ(game.high_score, t.entries[0].score);
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

namespace {

using stopped_holder::Stopped;

// Whether the process sleeps (blocked, not running) in five looks 20 ms
// apart: a headless game never sleeps but where it waits for a lock.
// Whether pid holds a lock (flock) on the file, as /proc/locks lists it:
// "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10954596 0 EOF".
bool holds_lock(pid_t pid, const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    std::istringstream locks(read_file("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, advisory, mode, device;
        long owner = 0;
        if (!(words >> number >> kind >> advisory >> mode >> owner >> device)) continue;
        const size_t colon = device.rfind(':');
        if (kind == "FLOCK" && owner == pid && colon != std::string::npos &&
            device.substr(colon + 1) == std::to_string(st.st_ino))
            return true;
    }
    return false;
}

// Whether pid has the file open: the saver has come to its lock.
bool has_open(pid_t pid, const fs::path& file) {
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(file, ec);
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
        if (fs::read_symlink(it->path(), ec) == wanted) return true;
    return false;
}

bool sleeping(pid_t pid) {
    for (int look = 0; look < 5; ++look) {
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S') return false;
        poll(nullptr, 0, 20);
    }
    return true;
}

}  // namespace

// The copy that wants to save while a stopped copy holds the file ends:
// at once on SIGTERM or SIGINT, by itself after a few seconds without, its
// entry reported (kept in memory) or, when the stopped copy was only
// creating the file, saved as usual.
TEST_F(ConcurrentSaveTest, AStoppedCopyHoldingTheFileNeverHoldsTheNextSaverForLong) {
    struct Case {
        const char* name;
        Stopped moment;
        int signal;  // sent once the saver waits; 0: none
        const char* says;
    };
    const std::string broken_off = "the save was broken off while another copy of the game held it";
    const std::string held = "another copy of the game has held it for 3 seconds without finishing its save";
    const Case cases[] = {
        {"stopped while creating, SIGTERM", Stopped::while_creating, SIGTERM, ""},
        {"stopped while creating, SIGINT", Stopped::while_creating, SIGINT, ""},
        {"stopped while saving, SIGTERM", Stopped::while_saving, SIGTERM, broken_off.c_str()},
        {"stopped while saving, SIGINT", Stopped::while_saving, SIGINT, broken_off.c_str()},
        {"stopped while saving, no signal", Stopped::while_saving, 0, held.c_str()},
    };
    write_keys("saver.keys", "Saver");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        if (c.moment == Stopped::while_saving) {
            ASSERT_TRUE(write_high_score_file(file_.c_str(), low_table()));
        }
        const std::string before = read_file(file_);
        const pid_t holder = stopped_holder::start(file_, c.moment);
        // A save of an existing file holds its lock from before the write
        // at which the copy stopped; the saver starts only once it shows.
        if (c.moment == Stopped::while_saving) {
            bool holding = false;
            for (int look = 0; look < 500 && !(holding = holds_lock(holder, file_)); ++look) poll(nullptr, 0, 10);
            ASSERT_TRUE(holding) << "the stopped copy holds no lock on " << file_;
        }

        const fs::path err = dir_ / "saver.err";
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t saver = fork();
        if (saver == 0) {
            dup2(err_fd, 2);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            execl(TOVLAK_BINARY, TOVLAK_BINARY, "--headless", "--scores", file_.c_str(), "--calendar", "1766400000",
                  "--keys", (dir_ / "saver.keys").c_str(), "--until", "700000", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(err_fd);
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, saver, 0));
        pollfd done{pidfd, POLLIN, 0};
        // Until it ends by itself, or waits for the lock and gets its signal.
        bool ended = false, signalled = false;
        for (int look = 0; look < 400 && !ended; ++look) {
            ended = poll(&done, 1, 25) > 0;
            if (!ended && c.signal && !signalled && has_open(saver, file_) && sleeping(saver)) {
                kill(saver, c.signal);
                signalled = true;
                // Within 5 s of the signal.
                ended = poll(&done, 1, 5000) > 0;
                break;
            }
        }
        if (!ended) kill(saver, SIGKILL);
        int status = 0;
        waitpid(saver, &status, 0);
        close(pidfd);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);

        EXPECT_TRUE(ended) << "the saver still waited";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string said = read_file(err);
        if (*c.says) {
            EXPECT_EQ(said, "tovlak: cannot use the score file " + file_.string() + ": " + c.says +
                                "; the scores are kept in memory only\n");
            EXPECT_EQ(read_file(file_), before) << "the stopped copy's file is as it was";
        } else {
            // No lock is held while a file is created: the saver went on.
            EXPECT_FALSE(signalled) << "it waited for a copy that was only creating the file";
            EXPECT_EQ(said, "");
            EXPECT_EQ(read_file(file_).size(), 460u);
        }
        // The stopped copy's temporary file, which the next save replaces.
        std::vector<std::string> left = strays();
        std::sort(left.begin(), left.end());
        if (c.moment == Stopped::while_saving) EXPECT_EQ(left, (std::vector<std::string>{"TOVLAK.SCR.tmp", "saver.err"}));
        else EXPECT_EQ(left, std::vector<std::string>{"saver.err"});
        fs::remove(err);
        fs::remove(dir_ / "TOVLAK.SCR.tmp");
    }
}
