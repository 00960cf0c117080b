/*
 * Plays the game-over screen on a headless host, with keys scheduled in virtual time and a real
 * score file in a scratch directory. A run goes through game_over, which sets the score and
 * returns the screen's result; the tests then compare the file, the table in memory and the text
 * left on screen. The file and high_scores are state shared by successive runs, so cases that save
 * an entry write the starting table again first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/constants.h"
#include "headless_fixture.h"
#include "platform/text_screen.h"
#include "program/score_location.h"
#include "screen_text.h"
#include "screens/game_over.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test_files::read_bytes;

namespace {

// The default scores 100000 down to 10000, with names that show where each
// entry went.
HighScoreTable starting_table() {
    HighScoreTable t = default_high_scores;
    for (int i = 0; i < 10; ++i) std::snprintf(t.entries[i].name, 40, "was %d", i);
    return t;
}

// Gives each test a score file holding starting_table and a different table in memory, so that a
// "was" name in high_scores shows that the file was read.
class GameOverTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        file_ = scratch_ / "TOVLAK.SCR";
        set_score_file_override(file_.c_str());
        // The path is built after the override is set and before the screen runs, so that the
        // tests work on the scratch file.
        build_score_path();
        ASSERT_TRUE(write_high_score_file(file_.c_str(), starting_table()));
        original_ = read_bytes(file_);
        high_scores = default_high_scores;  // the screen reads the file again
        game.level = 7;
    }
    void TearDown() override {
        set_score_file_override("");
        HeadlessTest::TearDown();
    }

    // Types the keys 100 ms apart, starting after the prompt is up.
    void type(const std::vector<int>& keys) {
        // The step is added before use: the first key comes at 200 ms, the second at 300. An Enter
        // that a test schedules at 1000 ms therefore follows a two-letter name.
        int64_t at = 100;
        for (int k : keys) host().schedule_key(at += 100, k);
    }
    // A table row: the frame, the score at column 7, the name at 20, the
    // level at 65.
    static std::string table_row(const std::string& score, const std::string& name, const std::string& level) {
        // The frame line is 4 + 1 + 69 + 1 + 5 = 80 characters. String positions count from 0, so
        // column 7 is position 6; replacing as many characters as are inserted keeps the width.
        std::string row = "    \xBA" + std::string(69, ' ') + "\xBA     ";
        row.replace(6, score.size(), score);
        row.replace(19, name.size(), name);
        row.replace(64, level.size(), level);
        return row;
    }
    static std::vector<int> text(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

    int16_t game_over(int32_t score) {
        game.score = score;
        return run_game_over();
    }
    // Decodes what is on disk, independently of high_scores, so that a saved entry can be told
    // from one that is only in memory.
    HighScoreTable file_table() {
        HighScoreTable t{};
        Bytes b = read_bytes(file_);
        decode_high_scores(b.data(), b.size(), t, 10);
        return t;
    }

    test_files::ScratchDir scratch_{"gameover"};
    fs::path file_;
    Bytes original_;
};

}  // namespace

TEST_F(GameOverTest, ScoreNotAboveTheTenthPlaceWaitsAndLeavesTheFile) {
    // A negative key_at_ms means that no key is pressed. The result is -1 when the time runs out,
    // 0 for PgDn and otherwise the key's code.
    struct Case { int32_t score; int key_at_ms; int key; int16_t result; int64_t ends_at_ms; };
    for (Case c : {Case{10000, -1, 0, -1, 15000},          // equal to the tenth place; time runs out
                   Case{0, 3000, 'x', 'x', 3000},          // a key ends the wait with its code
                   Case{-20, 2000, key_pgdn, 0, 2000},     // PgDn continues like a timeout
                   Case{9999, 14000, key_escape, key_escape, 14000}}) {  // Escape: the program ends
        SCOPED_TRACE(c.score);
        // The end time below is compared with the host's absolute time, so every case needs a
        // clock that starts afresh.
        start(adapter_vga);
        if (c.key_at_ms >= 0) host().schedule_key(c.key_at_ms, c.key);
        EXPECT_EQ(game_over(c.score), c.result);
        int64_t ended_ms = host().now_us() / 1000;  // the screen itself takes no virtual time
        EXPECT_GE(ended_ms, c.ends_at_ms);
        EXPECT_LT(ended_ms, c.ends_at_ms + 100);
        EXPECT_EQ(read_bytes(file_), original_);
        EXPECT_STREQ(high_scores.entries[9].name, "was 9") << "the table was read from the file";
    }
}

TEST_F(GameOverTest, TypedNameWithBackspaceAndDeleteIsSaved) {
    // X is erased by Backspace, leaving "Ab"; then "AbcYZ" loses Z and Y to the two Dels, and "!"
    // makes "Abc!". The score 55000 falls between 60000 at index 4 and 50000 at index 5, so it
    // takes index 5 and moves the later entries down.
    type({'A', 'b', 'X', key_backspace, 'c', 'Y', 'Z', key_del, key_del, '!', key_enter});
    EXPECT_EQ(game_over(55000), key_enter);
    HighScoreTable t = file_table();
    EXPECT_STREQ(t.entries[5].name, "Abc!");
    EXPECT_EQ(t.entries[5].score, 55000);
    EXPECT_EQ(t.entries[5].level, 7);
    EXPECT_STREQ(t.entries[4].name, "was 4");
    EXPECT_STREQ(t.entries[6].name, "was 5");
    EXPECT_STREQ(t.entries[9].name, "was 8") << "the old tenth place dropped out";
    EXPECT_EQ(game.high_score, 100000);
}

TEST_F(GameOverTest, NameEntryTakesOnlyPrintableKeysUpTo39) {
    struct Case { const char* what; std::vector<int> keys; std::string name; };
    // The change from a to b shows which end is cut: 20 a's and 19 b's fill the 39 places, and the
    // last two b's are refused.
    std::vector<int> forty_one = text(std::string(20, 'a') + std::string(21, 'b'));
    forty_one.push_back(key_enter);
    // The first two keys try to erase from an empty name. 31 and 127 lie just outside the
    // printable range, whose ends, ' ' (32) and '~' (126), are accepted. Escape neither ends the
    // entry nor clears the name.
    std::vector<int> ignored = {key_backspace, key_del, key_escape, key_up, key_f10, 31, 127, 9,
                                '~', ' ', key_escape, key_enter};
    for (const Case& c : {Case{"Enter at once", {key_enter}, ""},
                          Case{"a fortieth character", forty_one, std::string(20, 'a') + std::string(19, 'b')},
                          Case{"keys that are not printable", ignored, "~ "}}) {
        SCOPED_TRACE(c.what);
        start(adapter_vga);
        // The previous case left 10001 in the tenth place, which the same score would only equal
        // and so not enter.
        ASSERT_TRUE(write_high_score_file(file_.c_str(), starting_table()));
        type(c.keys);
        EXPECT_EQ(game_over(10001), key_enter);
        EXPECT_EQ(std::string(file_table().entries[9].name), c.name);
        EXPECT_EQ(std::string(high_scores.entries[9].name), c.name);
    }
}

TEST_F(GameOverTest, FullNameCanStillBeCorrected) {
    std::vector<int> keys = text(std::string(39, 'n'));
    // The 'x' comes when the name is full and is refused, so the two Backspaces remove two n's: 39
    // - 2 = 37, and "ew" fills the name again.
    keys.insert(keys.end(), {'x', key_backspace, key_backspace, 'e', 'w', key_enter});
    type(keys);
    EXPECT_EQ(game_over(10001), key_enter);
    EXPECT_EQ(std::string(file_table().entries[9].name), std::string(37, 'n') + "ew");
}

TEST_F(GameOverTest, KeysTypedBeforeThePromptAreDiscarded) {
    // These two keys are already waiting when the screen starts. If they were kept, they would
    // enter the name "Q" before "ok" is typed.
    host().push_keystroke('Q');
    host().push_keystroke(key_enter);
    type(text("ok"));
    host().schedule_key(1000, key_enter);
    EXPECT_EQ(game_over(95000), key_enter);
    EXPECT_STREQ(file_table().entries[1].name, "ok");
}

TEST_F(GameOverTest, PlaceFollowsTheStoredScores) {
    struct Case { int32_t score; int16_t place; };
    // A tie goes behind the stored score: 50000 equals index 5 and takes 6, while 50001 takes 5.
    // The last case is the largest int32_t and must still compare as the highest.
    for (Case c : {Case{100000, 1}, Case{100001, 0}, Case{50000, 6}, Case{50001, 5}, Case{10001, 9},
                   Case{0x7FFFFFFF, 0}}) {
        SCOPED_TRACE(c.score);
        start(adapter_vga);
        ASSERT_TRUE(write_high_score_file(file_.c_str(), starting_table()));
        type(text("me"));
        host().schedule_key(1000, key_enter);
        EXPECT_EQ(game_over(c.score), key_enter);
        HighScoreTable t = file_table();
        for (int16_t i = 0; i < 10; ++i) {
            // Entries before the new place keep their index, and those after it have moved down by
            // one, so index i then holds the old i - 1.
            std::string expected = i < c.place ? "was " + std::to_string(i)
                                 : i == c.place ? "me" : "was " + std::to_string(i - 1);
            EXPECT_EQ(std::string(t.entries[i].name), expected) << i;
        }
        EXPECT_EQ(t.entries[c.place].score, c.score);
        EXPECT_EQ(game.high_score, t.entries[0].score);
    }
}

// Another copy saves while this one waits for the name. Against the file as
// it is then, a score equal to its tenth place no longer qualifies: nothing
// is written and the table shown is the other copy's. One point above the
// tenth place still goes in, at the tenth place.
TEST_F(GameOverTest, ATenthPlaceSavedMeanwhileThatEqualsTheScoreKeepsItOut) {
    struct Case { int32_t tenth; bool kept; };
    for (Case c : {Case{55000, false}, Case{54999, true}}) {
        SCOPED_TRACE(testing::Message() << "tenth place saved meanwhile: " << c.tenth);
        start(adapter_vga);
        ASSERT_TRUE(write_high_score_file(file_.c_str(), starting_table()));
        HighScoreTable theirs = starting_table();
        for (int i = 0; i < 10; ++i) {
            // The scores rise by 5000 a place from the tenth: with 55000 there, index 8 has 60000
            // and index 0 has 100000. The player's 55000 is well inside the starting table, so the
            // prompt appears in both cases.
            theirs.entries[i].score = c.tenth + 5000 * (9 - i);
            std::snprintf(theirs.entries[i].name, 40, "theirs %d", i);
        }
        uint8_t their_bytes[score_file_size];
        encode_high_scores(theirs, their_bytes);
        bool saved_meanwhile = false;
        // The hook can run many times during the wait; the flag lets the other copy save once, so
        // that a later call cannot overwrite what this copy writes.
        host().before_key_waiting = [&](uint64_t) {  // first at the prompt, after the file was read
            if (saved_meanwhile) return;
            saved_meanwhile = true;
            ASSERT_TRUE(write_high_score_file(file_.c_str(), theirs));
        };
        type(text("me"));
        host().schedule_key(1000, key_enter);
        EXPECT_EQ(game_over(55000), key_enter);
        // The hook refers to this round's local variables and must not outlive them.
        host().before_key_waiting = nullptr;
        ASSERT_TRUE(saved_meanwhile);

        const HighScoreTable t = file_table();
        if (c.kept) {
            EXPECT_STREQ(t.entries[9].name, "me");
            EXPECT_EQ(t.entries[9].score, 55000);
            EXPECT_STREQ(t.entries[8].name, "theirs 8");
        } else {
            EXPECT_STREQ(t.entries[9].name, "theirs 9") << "the score tied with the tenth place went in";
            EXPECT_TRUE(read_bytes(file_) == Bytes(their_bytes, their_bytes + score_file_size))
                << "the other copy's file is left byte for byte";
        }
        // Both tables are compared in their encoded form, which leaves any padding in the
        // structures out of the comparison.
        uint8_t in_memory[score_file_size], on_disk[score_file_size];
        encode_high_scores(high_scores, in_memory);
        encode_high_scores(t, on_disk);
        EXPECT_EQ(std::memcmp(in_memory, on_disk, score_file_size), 0) << "the table in memory is the file's";
        EXPECT_EQ(game.high_score, c.tenth + 45000);
    }
}

TEST_F(GameOverTest, MissingFileUsesTheTableInMemory) {
    fs::remove(file_);
    // With no file to read, these names can come only from memory. The second run relies on the
    // same table: its new file must hold "was 0" as well as the new entry.
    high_scores = starting_table();
    EXPECT_EQ(game_over(10000), -1);
    EXPECT_FALSE(fs::exists(file_)) << "nothing is written without a new entry";

    start(adapter_vga);
    type(text("z"));
    host().schedule_key(1000, key_enter);
    EXPECT_EQ(game_over(10001), key_enter);
    HighScoreTable t = file_table();
    EXPECT_STREQ(t.entries[0].name, "was 0");
    EXPECT_STREQ(t.entries[9].name, "z");
}

TEST_F(GameOverTest, ScreenShowsTheBoxedTableAndTheNameBeingTyped) {
    for (int16_t adapter : {adapter_vga, adapter_cga}) {
        SCOPED_TRACE(adapter);
        start(adapter);
        set_text_colour(15);
        ASSERT_TRUE(write_high_score_file(file_.c_str(), starting_table()));
        game.level = 7;
        // "abc" loses two letters and gains a "d", which gives "ad". The score 85000 takes index
        // 2, and as the entries start at row 8, it is shown in row 10; the old index 8 moves to
        // row 17.
        type({'a', 'b', 'c', key_backspace, key_backspace, 'd', key_enter});
        ASSERT_EQ(game_over(85000), key_enter);

        // The picture is left standing when the screen returns.
        EXPECT_EQ(text_at(24, 63, 9), "GAME Over");
        EXPECT_EQ(text_at(3, 1, 80), std::string(80, ' '));
        EXPECT_EQ(text_at(4, 1, 80), "    \xC9" + std::string(69, '\xCD') + "\xBB     ");
        EXPECT_EQ(text_at(5, 1, 80),
                  "    \xBA       H I G H   S C O R E S   -   L I S T   O F   G R E A T S       \xBA     ");
        EXPECT_EQ(text_at(6, 1, 80), "    \xC7" + std::string(69, '\xC4') + "\xB6     ");
        EXPECT_EQ(text_at(7, 1, 80), "    \xBA" + std::string(69, ' ') + "\xBA     ");
        EXPECT_EQ(text_at(18, 1, 80), "    \xBA" + std::string(69, ' ') + "\xBA     ");
        EXPECT_EQ(text_at(19, 1, 80), "    \xC8" + std::string(69, '\xCD') + "\xBC     ");
        EXPECT_EQ(text_at(20, 1, 80), std::string(80, ' '));
        EXPECT_EQ(text_at(21, 1, 80), std::string(18, ' ') + "Enter Name and Press Enter to CONTINUE....." +
                                          std::string(19, ' '));
        EXPECT_EQ(text_at(22, 1, 80), std::string(80, ' '));

        EXPECT_EQ(text_at(8, 1, 80), table_row("100000", "was 0", "0"));
        // The new row: the name, the cursor mark behind it and the blank
        // that wiped the mark's earlier place; the erased "c" is covered.
        EXPECT_EQ(text_at(10, 1, 80), table_row("85000", "ad\x16", "7"));
        EXPECT_EQ(text_at(17, 1, 80), table_row("20000", "was 8", "0"));
    }
}

TEST_F(GameOverTest, ScreenWithoutANewEntryWishesBetterLuck) {
    set_text_colour(15);
    host().schedule_key(1000, 'n');
    ASSERT_EQ(game_over(5000), 'n');
    EXPECT_EQ(text_at(24, 63, 9), "GAME Over");
    EXPECT_EQ(text_at(21, 1, 80), std::string(27, ' ') + "Better Luck next time....." + std::string(27, ' '));
    // Without a new entry nothing moves down, so the last row still shows the old tenth place, and
    // the player's score appears only in the top line.
    EXPECT_EQ(text_at(17, 1, 80), table_row("10000", "was 9", "0"));
    EXPECT_EQ(text_at(1, 49, 4), "5000");
}
