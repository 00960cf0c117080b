#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "headless_fixture.h"
#include "program/score_location.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The files this process has flushed to the disk, by inode: fsync is taken
// over here (the executable's own definition comes before the C library's)
// and passed on, so a test can see what a save flushed before it renamed.
namespace {
std::mutex synced_mutex;
std::vector<ino_t> synced_files;
}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        std::lock_guard lock(synced_mutex);
        synced_files.push_back(st.st_ino);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// The hand-made file of tests/fixtures/dos_scores.scr: names with bytes of
// no meaning behind their zero, a 39-character name, an empty one, CP437
// letters, equal scores, a score and a level that need all their bytes, and
// a negative score and level.
struct FixtureRecord { const char* name; int32_t score; int16_t level; };
// The first score and level have a different value in each byte, so a swapped or dropped byte
// shows. The scores run from high to low, as the insertion tests need.
const FixtureRecord fixture_records[10] = {
    {"Sideways Champion", 0x01020304, 0x0102},
    {"Player One", 150000, 12},
    {"Player Two", 150000, 11},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc", 99999, 9},
    {"", 70000, 7},
    {"x", 50000, 5},
    {"Box \x81\x94\xE1", 40000, 4},
    {"Blocks", 30000, 3},
    {"Lefty", 20000, 2},
    {"Last Place", -5, -1},
};

using test_files::read_bytes;
using test_files::write_bytes;

Bytes fixture_bytes() { return read_bytes(test_files::source_path("tests/fixtures/dos_scores.scr")); }

// Compares the whole name buffer, including bytes behind the zero that a string comparison would
// ignore.
bool same_entry(const HighScoreEntry& a, const HighScoreEntry& b) {
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.score == b.score && a.level == b.level;
}

// Gives each test its own score file location and a known table. The base class starts the machine
// first, and the path and table are set on top of that.
class ScoreFileTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        dir_ = scratch_.path();
        use_path(dir_ / "TOVLAK.SCR");
        high_scores = default_high_scores;
        score_save_step_hook = nullptr;
    }
    // Tests may leave the hook set when they end, even after a failed assertion; it is cleared
    // here so that it cannot affect a later save.
    void TearDown() override {
        score_save_step_hook = nullptr;
        set_score_file_override("");
        HeadlessTest::TearDown();
    }
    // Keeps file_, which the tests inspect, and score_path, which they hand to the writer, on the
    // same place. The override comes first because the path is built after it.
    void use_path(const fs::path& path) {
        file_ = path;
        set_score_file_override(path.c_str());
        build_score_path();
    }
    // Files in the directory other than the score file.
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        // The comparison is by full path. When file_ points below a regular file, that regular
        // file itself counts as a stray.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path() != file_) names.push_back(e.path().filename());
        return names;
    }

    test_files::ScratchDir scratch_{"scores"};
    fs::path dir_, file_;
};

}  // namespace

TEST_F(ScoreFileTest, DosFileLoadsFieldByField) {
    write_bytes(file_, fixture_bytes());
    // A value no fixture record has at the top, so the check below proves that loading sets
    // high_score from the first entry.
    game.high_score = 0;
    load_high_scores();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(high_scores.entries[i].name, fixture_records[i].name);
        EXPECT_EQ(high_scores.entries[i].score, fixture_records[i].score);
        EXPECT_EQ(high_scores.entries[i].level, fixture_records[i].level);
    }
    EXPECT_EQ(game.high_score, 0x01020304);
    EXPECT_EQ(read_bytes(file_), fixture_bytes()) << "loading a file does not write it";
}

TEST_F(ScoreFileTest, DosFileIsWrittenBackByteForByte) {
    write_bytes(file_, fixture_bytes());
    load_high_scores();
    // With the old file gone, the bytes compared next can come just from the save. They include
    // what lies behind each name's zero, so loading must have kept those bytes in memory.
    fs::remove(file_);
    ASSERT_TRUE(write_high_score_file(score_path, high_scores));
    EXPECT_EQ(read_bytes(file_), fixture_bytes());
}

TEST_F(ScoreFileTest, NewEntryChangesOnlyTheRecordsItMoves) {
    const Bytes old_file = fixture_bytes();
    write_bytes(file_, old_file);
    load_high_scores();
    // Equal to entries 1 and 2: goes below them, to index 3.
    ASSERT_EQ(insert_high_score(150000, 20), 3);
    ASSERT_TRUE(write_high_score_file(score_path, high_scores));
    const Bytes now = read_bytes(file_);
    ASSERT_EQ(now.size(), 460u);

    Bytes expected = old_file;
    auto record = [](Bytes& b, int i) { return b.data() + i * 46; };
    // Each record is built from the untouched old_file, so the order of this loop does not matter.
    // Record 5, for example, receives the empty name of record 4: one zero byte is copied and its
    // other 39 name bytes remain its own.
    for (int i = 9; i >= 4; --i) {
        // The name is copied up to its zero byte over the old buffer, whose
        // remaining bytes stay; score and level move whole.
        const uint8_t* from = old_file.data() + (i - 1) * 46;
        size_t name_length = std::strlen(reinterpret_cast<const char*>(from));
        std::memcpy(record(expected, i), from, name_length + 1);
        std::memcpy(record(expected, i) + 40, from + 40, 6);
    }
    uint8_t* place = record(expected, 3);
    // A new entry starts with an empty name: just the first byte is cleared, and the rest of the
    // old record 3's name stays behind it.
    place[0] = 0;
    // 150000 is 0x000249F0, stored low byte first, followed by level 20 in two bytes.
    const uint8_t score_and_level[6] = {0xF0, 0x49, 0x02, 0x00, 20, 0};
    std::memcpy(place + 40, score_and_level, 6);
    EXPECT_EQ(now, expected);
}

TEST_F(ScoreFileTest, MissingFileIsCreatedWithDefaultScoresAndTheNamesInMemory) {
    game.high_score = 0;
    load_high_scores();
    const Bytes created = read_bytes(file_);
    ASSERT_EQ(created.size(), 460u);
    // Decoding into a separate empty table checks what reached the disk, not what memory holds.
    HighScoreTable read_back{};
    decode_high_scores(created.data(), created.size(), read_back, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(read_back.entries[i].score, 100000 - 10000 * i);
        EXPECT_EQ(read_back.entries[i].level, 0);
        EXPECT_EQ(std::strlen(read_back.entries[i].name), 39u);
        EXPECT_TRUE(same_entry(read_back.entries[i], default_high_scores.entries[i]));
    }
    EXPECT_EQ(game.high_score, 100000);

    // Once a file has been read, its names stay when the file disappears;
    // only scores and levels go back to the defaults.
    write_bytes(file_, fixture_bytes());
    load_high_scores();
    fs::remove(file_);
    // This load creates the file again, now with the fixture's names beside the default scores.
    load_high_scores();
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(high_scores.entries[i].name, fixture_records[i].name);
        EXPECT_EQ(high_scores.entries[i].score, 100000 - 10000 * i);
        EXPECT_EQ(high_scores.entries[i].level, 0);
    }
    EXPECT_EQ(read_bytes(file_).size(), 460u);
}

TEST_F(ScoreFileTest, ShortFileReplacesTheFirstBytesOfTheFieldsItReaches) {
    // As a binary read of the file into the table: the bytes supplied
    // replace a field's first bytes, the rest of the field keeps memory's.
    const Bytes full = fixture_bytes();
    // Copies, because each load below writes into the live table and the expected names are pieced
    // together from the defaults.
    const std::string default_0 = default_high_scores.entries[0].name;
    const std::string default_1 = default_high_scores.entries[1].name;
    struct Case {
        size_t size;
        std::string name_0;
        int32_t score_0;
        int16_t level_0;
        std::string name_1;
    };
    // The sizes stop inside and at the end of each field: the name is bytes 0 to 39, the score 40
    // to 43, the level 44 and 45, and byte 46 begins the next record. With 42 bytes the score
    // becomes 04 03 01 00, or 66308. An empty file still counts as present, so it is not replaced
    // by the defaults.
    const Case cases[] = {
        {0, default_0, 100000, 0, default_1},
        {10, "Sideways C" + default_0.substr(10), 100000, 0, default_1},
        {20, "Sideways Champion", 100000, 0, default_1},  // its zero byte came in
        {40, "Sideways Champion", 100000, 0, default_1},
        {42, "Sideways Champion", 0x00010304, 0, default_1},  // 04 03 over A0 86 01 00
        {44, "Sideways Champion", 0x01020304, 0, default_1},
        {45, "Sideways Champion", 0x01020304, 0x0002, default_1},
        {46, "Sideways Champion", 0x01020304, 0x0102, default_1},
        {47, "Sideways Champion", 0x01020304, 0x0102, std::string("P") + default_1.substr(1)},
        {460, "Sideways Champion", 0x01020304, 0x0102, "Player One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Each case must start from the defaults, or bytes from the previous, longer file would
        // pass for bytes kept from memory.
        high_scores = default_high_scores;
        write_bytes(file_, Bytes(full.begin(), full.begin() + static_cast<long>(c.size)));
        load_high_scores();
        EXPECT_EQ(std::string(high_scores.entries[0].name), c.name_0);
        EXPECT_EQ(high_scores.entries[0].score, c.score_0);
        EXPECT_EQ(high_scores.entries[0].level, c.level_0);
        EXPECT_EQ(std::string(high_scores.entries[1].name), c.name_1);
        EXPECT_EQ(game.high_score, c.score_0);
        EXPECT_EQ(read_bytes(file_).size(), c.size) << "a file that opens is only read";
    }

    // Through the last record: 459 bytes give record 9 the first byte of
    // its level (FF of -1) over memory's 0.
    high_scores = default_high_scores;
    // The level of record 9 begins at byte 9 * 46 + 44 = 458, so a file of 459 bytes ends just
    // after its low byte.
    write_bytes(file_, Bytes(full.begin(), full.begin() + 459));
    load_high_scores();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(high_scores.entries[i].level, fixture_records[i].level) << i;
    EXPECT_EQ(high_scores.entries[9].score, -5);
    EXPECT_EQ(high_scores.entries[9].level, 0x00FF);
}

TEST_F(ScoreFileTest, NameWithoutZeroByteIsCutTo39Characters) {
    Bytes damaged = fixture_bytes();
    std::memset(damaged.data(), 'Q', 40);       // record 0: no zero byte at all
    // The last record starts at 46 * 9 = 414. Its fill byte is above 127, so the cut must also
    // work for characters outside ASCII.
    std::memset(damaged.data() + 46 * 9, 0xDB, 40);  // record 9 too
    write_bytes(file_, damaged);
    load_high_scores();
    EXPECT_EQ(std::string(high_scores.entries[0].name), std::string(39, 'Q'));
    EXPECT_EQ(std::string(high_scores.entries[9].name), std::string(39, '\xDB'));
    EXPECT_EQ(high_scores.entries[0].score, fixture_records[0].score) << "the other fields are read as usual";
    EXPECT_EQ(high_scores.entries[1].score, 150000);
    show_high_scores();  // draws without running past the buffer
}

TEST_F(ScoreFileTest, UnusableLocationKeepsTheTableInMemoryAndSaysSoOnce) {
    // A path through a regular file: the score file is not missing, it
    // cannot be had at all.
    write_bytes(dir_ / "not-a-directory", {1, 2, 3});
    use_path(dir_ / "not-a-directory" / "TOVLAK.SCR");
    // A mark that differs from the default 70000: had the failed load put the default scores back,
    // it would be gone.
    high_scores.entries[3].score = 1;
    // The capture spans two loads and a failed save, so finding a single message afterwards proves
    // that it is not repeated.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    load_high_scores();
    EXPECT_EQ(high_scores.entries[3].score, 1) << "the table in memory is kept";
    // Even a load that gets no file sets high_score from the first entry in memory.
    EXPECT_EQ(game.high_score, 100000);
    insert_high_score(500000, 3);
    EXPECT_FALSE(write_high_score_file(score_path, high_scores));
    load_high_scores();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tovlak: cannot use the score file " + file_.string() +
                  ": Not a directory; the scores are kept in memory only\n");
    EXPECT_EQ(high_scores.entries[0].score, 500000) << "the new entry stays in memory";
    EXPECT_EQ(host().stdout_text(), "");
    EXPECT_EQ(strays(), std::vector<std::string>{"not-a-directory"});
}

TEST_F(ScoreFileTest, FirstRecordAloneIsReRead) {
    write_bytes(file_, fixture_bytes());
    load_high_scores();
    HighScoreTable before = high_scores;

    // Another copy of the game writes a better first record.
    HighScoreTable other = high_scores;
    std::strcpy(other.entries[0].name, "Elsewhere");
    other.entries[0].score = 0x7FFFFFFF;
    other.entries[0].level = 30;
    // A change outside the first record, which must not reach memory when just that record is read
    // again.
    other.entries[5].score = 55555;
    ASSERT_TRUE(write_high_score_file(file_.c_str(), other));

    read_first_high_score_record();
    EXPECT_TRUE(same_entry(high_scores.entries[0], other.entries[0]));
    EXPECT_EQ(game.high_score, 0x7FFFFFFF);
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(same_entry(high_scores.entries[i], before.entries[i])) << i;

    // No file, or a file that ends before the score field: the score and
    // high_score stay; one that ends inside it replaces the score's first
    // byte.
    struct Case { size_t size; int32_t score; };
    // The cases build on each other, since memory is not reset between them. In the last, 40 bytes
    // fill the name and one more reaches the score: 'n' is 0x6E and replaces the low byte of
    // 0x7FFFFFFF, giving 0x7FFFFF6E.
    for (Case c : {Case{0, 0x7FFFFFFF}, Case{30, 0x7FFFFFFF}, Case{41, 0x7FFFFF6E}}) {
        SCOPED_TRACE(c.size);
        if (c.size == 0) fs::remove(file_);
        else write_bytes(file_, Bytes(c.size, 'n'));
        read_first_high_score_record();
        EXPECT_EQ(high_scores.entries[0].score, c.score);
        EXPECT_EQ(game.high_score, c.score);
        const size_t name_bytes = c.size < 30 ? c.size : 30;
        // Compared by length, because the 30 bytes read bring no zero byte with them. Without a
        // file the length is 0 and the name is not checked.
        EXPECT_EQ(std::string(high_scores.entries[0].name, name_bytes), std::string(name_bytes, 'n'));
    }
}

TEST_F(ScoreFileTest, FailedSaveAtAnyStepLeavesTheOldFile) {
    const Bytes old_file = fixture_bytes();
    // The step after the rename, flush_directory, is not among these: by then the new file has
    // already taken the old one's place.
    for (ScoreSaveStep failing : {ScoreSaveStep::create_temporary, ScoreSaveStep::write, ScoreSaveStep::flush,
                                  ScoreSaveStep::close, ScoreSaveStep::rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        write_bytes(file_, old_file);
        HighScoreTable table = default_high_scores;
        // The lambda captures nothing, so the step it has to fail reaches it through a static
        // variable.
        static ScoreSaveStep fail_at;
        fail_at = failing;
        // Returning false makes the named step fail; the other steps go ahead.
        score_save_step_hook = [](ScoreSaveStep s) { return s != fail_at; };
        EXPECT_FALSE(write_high_score_file(file_.c_str(), table));
        EXPECT_EQ(read_bytes(file_), old_file);
        EXPECT_TRUE(strays().empty()) << "no temporary file is left";
    }
}

// The new table's bytes are on the disk before its file takes the old one's
// name: a power cut after the rename never leaves an empty or torn table.
TEST_F(ScoreFileTest, TheNewFileIsFlushedBeforeItReplacesTheOldOne) {
    write_bytes(file_, fixture_bytes());
    static fs::path folder;
    static bool flushed_before_rename;
    folder = dir_;
    flushed_before_rename = false;
    {
        std::lock_guard lock(synced_mutex);
        synced_files.clear();
    }
    score_save_step_hook = [](ScoreSaveStep s) {
        if (s != ScoreSaveStep::rename) return true;
        // The temporary file is the folder's only other file.
        for (const auto& e : fs::directory_iterator(folder)) {
            struct stat st {};
            if (e.path().filename() == "TOVLAK.SCR" || ::stat(e.path().c_str(), &st) != 0) continue;
            std::lock_guard lock(synced_mutex);
            for (ino_t inode : synced_files) flushed_before_rename |= inode == st.st_ino;
        }
        return true;
    };
    HighScoreTable table = default_high_scores;
    std::strcpy(table.entries[0].name, "Flushed");
    ASSERT_TRUE(write_high_score_file(file_.c_str(), table));
    EXPECT_TRUE(flushed_before_rename) << "the new file was renamed before its bytes were flushed";
}

TEST_F(ScoreFileTest, SaveKilledAtAnyStepLeavesTheOldOrTheNewFile) {
    const Bytes old_file = fixture_bytes();
    HighScoreTable new_table = default_high_scores;
    std::strcpy(new_table.entries[4].name, "New");
    // The bytes a completed save must produce, encoded beforehand so that the file can be compared
    // as a whole.
    uint8_t new_file[score_file_size];
    encode_high_scores(new_table, new_file);

    struct Case { ScoreSaveStep killed_before; bool renamed; };
    for (Case c : {Case{ScoreSaveStep::create_temporary, false}, Case{ScoreSaveStep::write, false},
                   Case{ScoreSaveStep::flush, false}, Case{ScoreSaveStep::close, false},
                   Case{ScoreSaveStep::rename, false}, Case{ScoreSaveStep::flush_directory, true}}) {
        SCOPED_TRACE(static_cast<int>(c.killed_before));
        write_bytes(file_, old_file);
        static ScoreSaveStep kill_at;
        kill_at = c.killed_before;
        // The child works on a copy of this process's memory, so the hook it sets does not reach
        // the parent. The step was stored before the fork for the child to inherit.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The saving process dies at this step without any clean-up.
            score_save_step_hook = [](ScoreSaveStep s) {
                // _exit skips destructors and exit handlers, so the child neither cleans up the
                // fixture nor finishes the test run a second time. Status 0 tells the parent that
                // the step was reached.
                if (s == kill_at) _exit(0);
                return true;
            };
            write_high_score_file(file_.c_str(), new_table);
            // Reached when the save returned without coming to the chosen step; the status makes
            // the parent's assertion fail.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child reached the step";

        const Bytes now = read_bytes(file_);
        // Up to and including a kill just before the rename the old bytes must be whole; from then
        // on the new ones must be.
        if (c.renamed) EXPECT_EQ(now, Bytes(std::begin(new_file), std::end(new_file)));
        else EXPECT_EQ(now, old_file);
        // A killed save may leave its temporary file behind, so it is removed before the next
        // case.
        for (const auto& stray : strays()) fs::remove(dir_ / stray);
    }

    // A save after a killed one still works.
    write_bytes(file_, old_file);
    EXPECT_TRUE(write_high_score_file(file_.c_str(), new_table));
    EXPECT_EQ(read_bytes(file_), Bytes(std::begin(new_file), std::end(new_file)));
    EXPECT_TRUE(strays().empty());
}

TEST_F(ScoreFileTest, SaveKeepsThePermissionsOfTheOldFile) {
    write_bytes(file_, fixture_bytes());
    // A save puts a new file in the old one's place, so these owner-only permissions survive just
    // when the save carries them over.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    load_high_scores();
    ASSERT_TRUE(write_high_score_file(score_path, high_scores));
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ScoreFileTest, NewEntryGoesIntoTheFileAsItIsAtTheSave) {
    // This copy read the DOS table; the player typed "Mine" for 60000.
    write_bytes(file_, fixture_bytes());
    load_high_scores();
    const HighScoreTable as_read = high_scores;
    HighScoreEntry mine{};
    std::strcpy(mine.name, "Mine");
    mine.score = 60000;
    mine.level = 6;

    HighScoreTable better = as_read;
    // Scores from 900000 down to 899991, so 60000 finds no place in the table.
    for (int i = 0; i < 10; ++i) better.entries[i].score = 900000 - i;
    HighScoreTable tied = as_read;
    for (int i = 0; i < 10; ++i) tied.entries[i].score = 150000 - 10000 * i;  // the tenth: 60000
    HighScoreTable one_more = as_read;
    // 80000 goes below 99999 and above 70000, which is index 4; its name is filled in on the next
    // line.
    insert_high_score_into(one_more, 80000, 8);
    std::strcpy(one_more.entries[4].name, "Theirs");

    struct Case {
        const char* name;
        // Returns void because the assertions inside the lambdas leave by a plain return, which
        // ends the lambda and not the test.
        std::function<void()> meanwhile;  // what another copy did to the file
        int place;                        // where "Mine" lands; -1 nowhere
        int theirs;                       // where "Theirs" is; -1 nowhere
    };
    // The DOS table has 70000 at index 4 and 50000 at 5: "Mine" goes
    // between them, one lower when "Theirs" came in above.
    const Case cases[] = {
        {"nothing", [] {}, 5, -1},
        {"another entry", [&] { ASSERT_TRUE(write_high_score_file(file_.c_str(), one_more)); }, 6, 4},
        {"ten better entries", [&] { ASSERT_TRUE(write_high_score_file(file_.c_str(), better)); }, -1, -1},
        {"a tenth place equal to this entry", [&] { ASSERT_TRUE(write_high_score_file(file_.c_str(), tied)); }, -1,
         -1},
        {"file deleted", [&] { fs::remove(file_); }, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file_, fixture_bytes());
        c.meanwhile();
        // Read after the other copy's change, so an entry without a place is checked against that
        // copy's file and not against the fixture.
        const Bytes before = read_bytes(file_);
        HighScoreTable saved{};
        // Succeeds even when the entry no longer qualifies and nothing is written.
        ASSERT_TRUE(save_high_score_entry(file_.c_str(), as_read, mine, saved));
        HighScoreTable on_disk{};
        const Bytes now = read_bytes(file_);
        decode_high_scores(now.data(), now.size(), on_disk, 10);
        if (c.place < 0) {
            EXPECT_EQ(now, before) << "an entry that no longer qualifies writes nothing";
            continue;
        }
        EXPECT_EQ(now.size(), 460u);
        EXPECT_TRUE(same_entry(saved.entries[c.place], on_disk.entries[c.place])) << "saved is what was written";
        EXPECT_STREQ(on_disk.entries[c.place].name, "Mine");
        EXPECT_EQ(on_disk.entries[c.place].score, 60000);
        // These neighbours hold in all the placing cases; after "Theirs" came in they sit at 5 and
        // 7. For the deleted file they show that the table read earlier was the base: among the
        // default scores "Mine" would also land at 5, but below an equal 60000.
        EXPECT_EQ(on_disk.entries[c.place - 1].score, 70000);
        EXPECT_EQ(on_disk.entries[c.place + 1].score, 50000);
        if (c.theirs >= 0) {
            EXPECT_STREQ(on_disk.entries[c.theirs].name, "Theirs");
        }
        EXPECT_TRUE(strays().empty());
    }
}
