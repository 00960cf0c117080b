// Two copies of the game saving into one score file: every entry each of
// them made is in the file afterwards, whether the saves meet by chance
// (two real programs ending together) or one copy saves while the other
// waits at its name entry.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/constants.h"
#include "headless_fixture.h"
#include "program/score_location.h"
#include "screens/game_over.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::source_path;
using test_files::write_file;

namespace {

// Ten entries with scores of 10 down to 1, so that any game qualifies.
HighScoreTable low_table() {
    HighScoreTable t = default_high_scores;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(t.entries[i].name, sizeof t.entries[i].name, "Old %d", i);
        t.entries[i].score = 10 - i;
        t.entries[i].level = 1;
    }
    return t;
}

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
