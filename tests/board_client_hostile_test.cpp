// The window's board client against a board whose answers are hostile:
// numbers at the ends of 64 bits in every field, negative ranks, strings of
// a megabyte, control and escape bytes, wrong types and missing fields. It
// never crashes or hangs, every line it tells the player is one short line
// of printable characters (the window writes them to standard error and its
// title), and a kept game is kept unless the board truly took it or refused
// it by name.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "canned_board.h"
#include "program/board_client/client.h"
#include "program/board_client/kept_games.h"
#include "program/board_client/watch.h"
#include "program/replay_file.h"
#include "test_files.h"

namespace {

using namespace tovlak::board_client;
using canned_board::Answer;
using canned_board::CannedBoard;
using namespace std::chrono_literals;

// Serves both as the board's answer to a ticket request and as the ticket of a kept game. The
// expiry in 2999 keeps it from running out under the tests.
const std::string good_ticket =
    R"({"ticket": "t1.abc", "calendar": 1766400123, "adapter": "vga", "board": "all", "expires": "2999-12-27T02:00:00Z"})";
// Held as text, so that they can be spliced into JSON as bare numbers, which no C++ integer type
// has touched on the way.
const std::string int64_min = "-9223372036854775808";
const std::string int64_max = "9223372036854775807";
const std::string megabyte(1 << 20, 'x');
// A raw string, so the backslashes reach the JSON as they are and it is the client's parser that
// turns them into control characters. The plain word in the middle survives any cleaning and can
// be looked for afterwards.
const std::string escapes = R"(\u001b[2J\u001b]0;owned\u0007\r\n\u0000\u009b)";

// The lines the client told, gathered across its thread.
class Told {
public:
    // Called on the client's thread while the test waits in until(), hence the lock and the
    // wake-up.
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        more_.notify_all();
    }
    // Waits until `times` lines hold text; all the lines then.
    std::vector<std::string> until(const std::string& text, size_t times = 1) {
        // Gives up after 20 seconds and returns what has come so far, so a caller must still check
        // that its text is there. A line counts once however often it holds the text, and the
        // result is a copy made under the lock.
        std::unique_lock lock(mutex_);
        more_.wait_for(lock, 20s, [&] {
            size_t n = 0;
            for (const auto& l : lines_) n += l.find(text) != std::string::npos;
            return n >= times;
        });
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable more_;
    std::vector<std::string> lines_;
};

// One short line of the characters of codes 32 to 126.
::testing::AssertionResult shown_safely(const std::string& line) {
    if (line.size() > 400) return ::testing::AssertionFailure() << "a line of " << line.size() << " bytes";
    // Read as unsigned: with a signed char, bytes from 128 up would be negative and be reported by
    // the wrong number.
    for (unsigned char c : line)
        if (c < 32 || c > 126) return ::testing::AssertionFailure() << "byte " << int(c) << " in: " << line;
    return ::testing::AssertionSuccess();
}

std::string all_of(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Gives each test its own scratch folder, canned board and list of lines. keep_a_game() puts a
// game where a client built from settings() looks for it, and kept() counts what is left there for
// this board's address. Clients are locals of the tests, so they are destroyed before the members
// they call into.
class HostileBoard : public ::testing::Test {
protected:
    std::string data_folder() const { return scratch_.path().string() + "/"; }
    std::string kept_folder() const { return kept_games_folder(data_folder()); }
    size_t kept() const { return kept_games_for(kept_folder(), board_.url()).size(); }

    void keep_a_game() {
        // The recording is a bare header with no key lines, and its calendar is the one in
        // good_ticket, so ticket and game agree.
        KeptGame g{"", board_.url(), {}, "tovlak-replay 1\nadapter vga\ncalendar 1766400123\nmode game\n"};
        std::string error;
        // A failed ASSERT returns from this helper alone; the test that called it runs on, already
        // marked as failed.
        ASSERT_TRUE(parse_ticket(good_ticket, g.ticket, error)) << error;
        ASSERT_TRUE(keep_game(kept_folder(), g, error)) << error;
    }

    ClientSettings settings(const std::string& name = "Ann") {
        ClientSettings s;
        s.url = board_.url();
        s.adapter = "vga";
        s.data_folder = data_folder();
        s.details.name = name;
        // Lines for the player and lines for the log land in one list by default. Tests that judge
        // just the player's lines replace tell and set log to null.
        s.tell = [this](const std::string& line) { told_.add(line); };
        s.log = [this](const std::string& line) { told_.add(line); };
        return s;
    }

    test_files::ScratchDir scratch_{"hostile-board"};
    CannedBoard board_;
    Told told_;
};

// Answers to a posted game. kept_after: 1 when the answer does not show
// that the board took or will never take the game.
TEST_F(HostileBoard, AnswersToAPostedGameNeverCrashLieOrLoseIt) {
    // The table runs through three kinds of answer. A 201 without a usable score leaves the game
    // kept: 2147483647 is accepted, 2147483648 is not. A 201 with a good score removes it, and
    // senseless numbers are left out of the line: rank -3 gives no rank, and rank 10 of 3 entries
    // gives the rank without the size. Among the errors, the 400 and 422 with a reason remove the
    // game, while the 5xx answers, the 999 and an oversized answer keep it.
    struct Case {
        const char* what;
        Answer answer;
        size_t kept_after;
        const char* told;  // the whole line, or its start
    } cases[] = {
        // Taken, but the answer says nothing of the game a player can trust.
        {"score INT64_MIN", {201, R"({"id": "g1", "score": )" + int64_min + "}"}, 1, "the board's answer says nothing"},
        {"score INT64_MAX", {201, R"({"id": "g1", "score": )" + int64_max + "}"}, 1, "the board's answer says nothing"},
        {"score past 64 bits", {201, R"({"score": 18446744073709551615})"}, 1, "the board's answer says nothing"},
        {"score past any integer", {201, R"({"score": 1e400})"}, 1, "the board's answer says nothing"},
        {"score past the game's", {201, R"({"score": 2147483648})"}, 1, "the board's answer says nothing"},
        {"negative score", {201, R"({"score": -1})"}, 1, "the board's answer says nothing"},
        {"score a fraction", {201, R"({"score": 1.5})"}, 1, "the board's answer says nothing"},
        {"score a string", {201, R"({"score": "100"})"}, 1, "the board's answer says nothing"},
        {"score null", {201, R"({"score": null})"}, 1, "the board's answer says nothing"},
        {"no score", {201, R"({"id": "g1", "ranks": {"all": 1}})"}, 1, "the board's answer says nothing"},
        {"an array", {201, "[1, 2, 3]"}, 1, "the board's answer says nothing"},
        {"no JSON", {201, "<html>\x1b[2J</html>"}, 1, "the board's answer says nothing"},
        {"deeply nested", {201, std::string(8000, '[') + std::string(8000, ']')}, 1, "the board's answer says nothing"},
        {"a megabyte",
         {201, R"({"score": 5, "id": ")" + megabyte + R"("})"},
         1,
         "does not answer (the answer is larger"},
        // Taken, and where it stands as far as the numbers make sense.
        {"the highest score",
         {201, R"({"score": 2147483647, "ranks": {"all": 1}, "entries": {"all": 1}})"},
         0,
         "score 2,147,483,647: rank 1 of 1 on the all-time board"},
        {"rank INT64_MIN", {201, R"({"score": 5, "ranks": {"all": )" + int64_min + "}}"}, 0, "score 5: on the board"},
        {"rank negative",
         {201, R"({"score": 5, "ranks": {"all": -3}, "entries": {"all": -3}})"},
         0,
         "score 5: on the board"},
        {"rank zero", {201, R"({"score": 5, "ranks": {"all": 0}})"}, 0, "score 5: on the board"},
        {"rank a string", {201, R"({"score": 5, "ranks": {"all": "1"}})"}, 0, "score 5: on the board"},
        {"ranks an array", {201, R"({"score": 5, "ranks": [1, 2]})"}, 0, "score 5: on the board"},
        {"rank and size INT64_MAX",
         {201, R"({"score": 5, "ranks": {"all": )" + int64_max + R"(}, "entries": {"all": )" + int64_max + "}}"},
         0,
         "score 5: rank 9,223,372,036,854,775,807 of 9,223,372,036,854,775,807 on the all-time board"},
        {"size INT64_MIN",
         {201, R"({"score": 5, "ranks": {"all": 2}, "entries": {"all": )" + int64_min + "}}"},
         0,
         "score 5: rank 2 on the all-time board"},
        {"size below the rank",
         {201, R"({"score": 5, "ranks": {"all": 10}, "entries": {"all": 3}})"},
         0,
         "score 5: rank 10 on the all-time board"},
        {"id of escapes", {201, R"({"score": 5, "id": ")" + escapes + R"("})"}, 0, "score 5: on the board"},
        {"id a number", {201, R"({"score": 5, "id": )" + int64_min + "}"}, 0, "score 5: on the board"},
        // Refused: by the reason when it is a word, else by the status.
        {"a message of escapes",
         {400, R"({"error": ")" + escapes + R"(", "reason": "malformed"})"},
         0,
         "the board refuses the game: "},
        {"a long message",
         {422, R"({"error": ")" + std::string(15000, 'y') + R"(", "reason": "not_scored"})"},
         0,
         "the board refuses the game: yyy"},
        {"a reason of escapes",
         {503, R"({"error": "busy", "reason": ")" + escapes + R"("})"},
         1,
         "the game is not posted yet: busy"},
        {"wrong types",
         {503, R"({"error": )" + int64_min + R"(, "reason": [1]})"},
         1,
         "the game is not posted yet: HTTP status 503"},
        {"raw escapes", {500, "\x1b]0;owned\x07\x1b[2J"}, 1, "the game is not posted yet: HTTP status 500"},
        {"a status past the standard's", {999, "{}"}, 1, "the game is not posted yet: HTTP status 999"},
        {"a megabyte of error",
         {400, R"({"error": ")" + megabyte + R"("})"},
         1,
         "does not answer (the answer is larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Cases that end with the game still kept would otherwise add to the next one's count,
        // which expects 0 or 1.
        std::filesystem::remove_all(kept_folder(), ec);
        keep_a_game();
        board_.answer_tickets({201, good_ticket});
        board_.answer_posts(c.answer);
        // Declared before the client so that it outlives the thread that writes to it, and new for
        // each case so that an earlier line cannot satisfy the wait.
        Told told;
        {
            ClientSettings s = settings();
            s.tell = [&told](const std::string& line) { told.add(line); };
            s.log = nullptr;
            // Building the client is enough to have the kept game posted; nothing else is called
            // here, so the board's answers must be set by now.
            BoardClient client(s);
            const std::vector<std::string> lines = told.until(c.told);
            ASSERT_FALSE(lines.empty());
            bool seen = false;
            for (const std::string& line : lines) {
                EXPECT_TRUE(shown_safely(line));
                seen = seen || line.find(c.told) != std::string::npos;
            }
            EXPECT_TRUE(seen) << all_of(lines);
            // For a game that was taken, told is the whole line: "score 5: on the board" must not
            // be followed by a rank made from bad numbers. For the other cases it is just a part
            // of a line, as the rest is the board's own text.
            if (c.kept_after == 0 && c.answer.status == 201) {
                EXPECT_EQ(lines.back(), c.told);
            }
        }
        // Counted after the client's scope has ended, not while it may still be working on the
        // folder.
        EXPECT_EQ(kept(), c.kept_after);
    }
}

// No game is kept here, so the client has nothing to post and the ticket is what is tried. A bad
// one must be reported in a printable line and must not come out of take_ticket().
TEST_F(HostileBoard, TicketsOutOfBoundsAreNeverPlayed) {
    // The arguments are pieces of JSON, not values: strings bring their own quotes, so a case can
    // put a bare number where a string belongs, as "adapter a number" does.
    auto ticket = [](const std::string& calendar, const std::string& adapter = "\"vga\"",
                     const std::string& board = "\"all\"", const std::string& token = "\"t1\"") {
        return R"({"ticket": )" + token + R"(, "calendar": )" + calendar + R"(, "adapter": )" + adapter +
               R"(, "board": )" + board + R"(, "expires": "2999-01-01T00:00:00Z"})";
    };
    struct Case {
        const char* what;
        Answer answer;
        const char* told;
    } cases[] = {
        {"calendar INT64_MIN", {201, ticket(int64_min)}, "the board's ticket is not one the game can use"},
        {"calendar INT64_MAX", {201, ticket(int64_max)}, "the board's ticket is not one the game can use"},
        {"calendar negative", {201, ticket("-1")}, "the board's ticket is not one the game can use"},
        {"calendar a fraction", {201, ticket("1.5")}, "the board's ticket is not one the game can use"},
        {"calendar a string", {201, ticket("\"5\"")}, "the board's ticket is not one the game can use"},
        {"calendar missing",
         {201, R"({"ticket": "t1", "adapter": "vga", "board": "all", "expires": "x"})"},
         "the board's ticket is not one the game can use"},
        {"adapter of escapes",
         {201, ticket("5", "\"" + escapes + "\"")},
         "the board's ticket is not one the game can use"},
        {"adapter a number", {201, ticket("5", int64_min)}, "the board's ticket is not one the game can use"},
        {"a board of its own",
         {201, ticket("5", "\"vga\"", "\"weekly\"")},
         "the board's ticket is not one the game can use"},
        {"a ticket of escapes",
         {201, ticket("5", "\"vga\"", "\"all\"", "\"" + escapes + "\"")},
         "the board's ticket is not one the game can use"},
        {"a ticket of a megabyte",
         {201, ticket("5", "\"vga\"", "\"all\"", "\"" + megabyte + "\"")},
         "does not answer (the answer is larger"},
        {"an error of escapes", {503, R"({"error": ")" + escapes + R"("})"}, "the board gives no ticket: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board_.answer_tickets(c.answer);
        Told told;
        ClientSettings s = settings();
        s.tell = [&told](const std::string& line) { told.add(line); };
        s.log = nullptr;
        BoardClient client(s);
        const std::vector<std::string> lines = told.until(c.told);
        bool seen = false;
        for (const std::string& line : lines) {
            EXPECT_TRUE(shown_safely(line));
            seen = seen || line.find(c.told) != std::string::npos;
        }
        EXPECT_TRUE(seen) << all_of(lines);
        // Asked after the wait for the client's line, when the answer has been judged; earlier, an
        // empty result could just mean that no answer had come yet.
        EXPECT_FALSE(client.take_ticket().has_value());
    }

    // The latest calendar second the program's own --calendar takes is
    // still a ticket.
    board_.answer_tickets({201, ticket("9223362813482738953")});
    // This calendar is 9,223,372,036,854 below INT64_MAX, which the table above has refused, so
    // the two cases hold the limit from both sides.
    Told told;
    ClientSettings s = settings();
    s.tell = [&told](const std::string& line) { told.add(line); };
    // Log lines are gathered too, so the wait below finds its text whichever of the two callbacks
    // carries it.
    s.log = [&told](const std::string& line) { told.add(line); };
    BoardClient client(s);
    told.until("playing for");
    const auto t = client.take_ticket();
    ASSERT_TRUE(t.has_value());
    // Compared in full: a calendar that had passed through a double would come back rounded, as a
    // double holds integers exactly just up to 2 to the 53rd.
    EXPECT_EQ(t->calendar, 9223362813482738953);
}

// A name another player holds is dropped at once: the next game over asks
// for another, and the games kept wait for it.
TEST_F(HostileBoard, AClaimedNameIsAskedAgain) {
    // Two games, so that the test can tell one refusal that holds back the rest from a refusal for
    // each game.
    keep_a_game();
    keep_a_game();
    board_.answer_tickets({201, good_ticket});
    board_.answer_posts({409, R"({"error": "the name is claimed by another player", "reason": "name_claimed"})"});
    BoardClient client(settings("Claimed"));
    const auto lines = told_.until("give another name");
    EXPECT_TRUE(client.has_name() == false) << all_of(lines);
    size_t refusals = 0;
    // The search minds case, so a line that merely quotes the player's name, "Claimed", is not
    // counted as a refusal.
    for (const auto& l : lines) refusals += l.find("claimed") != std::string::npos;
    EXPECT_EQ(refusals, 1u) << "one refusal for both games: " << all_of(lines);
    // The second game was not even sent: under the same name it would have met the same 409.
    EXPECT_EQ(board_.posts_answered(), 1);
    EXPECT_EQ(kept(), 2u);

    // With the name given anew, both are posted.
    board_.answer_posts({201, R"({"score": 5, "ranks": {"all": 1}})"});
    // The board's new answer is set before the name, so that no post made under the new name can
    // still meet the 409.
    client.set_name("Another");
    client.post_kept();
    // Each game brings a line of its own, so the wait is for two. The answer has no entries, hence
    // a rank without "of".
    told_.until("score 5: rank 1 on the all-time board", 2);
    EXPECT_EQ(kept(), 0u);
    EXPECT_TRUE(client.has_name());
}

// An entry's recording, as the window fetches it to watch it: what cannot be
// had or played is refused in one printable line, as --watch says it.
TEST_F(HostileBoard, ARecordingToWatchIsTakenOnlyWhenItPlays) {
    // The cases fail for different reasons: some by size or status, others by what the recording
    // says. The key of twenty nines is past even an unsigned 64-bit number, whereas the calendar
    // of INT64_MIN fits its type and must be refused all the same.
    struct Case {
        const char* what;
        Answer answer;
        const char* said;  // in the reason
    } cases[] = {
        {"two megabytes", {200, std::string(2 << 20, 'x')}, "the answer is larger than"},
        {"control and escape bytes", {200, "\x1b]0;owned\x07\x1b[2J\r\n"}, ""},
        {"a calendar of INT64_MIN",
         {200, "tovlak-replay 1\nadapter vga\ncalendar -9223372036854775808\nmode game\nkey 2 200\n"},
         ""},
        {"a key past 64 bits",
         {200, "tovlak-replay 1\nadapter vga\ncalendar 5\nmode game\nkey 99999999999999999999 200\n"},
         ""},
        {"an error of escapes",
         {404, R"({"error": ")" + escapes + R"("})"},
         "owned"},  // the board's own words, made printable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board_.answer_recordings(c.answer);
        std::string text, error;
        ReplayFile replay;
        // Both steps write to the same error, and parsing is skipped when the download fails, so
        // error holds the reason of the step that refused.
        const bool taken = download_recording(board_.url(), "g1", text, error) && parse_replay(text, replay, error);
        EXPECT_FALSE(taken);
        EXPECT_TRUE(shown_safely(error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    // The same calls with a well-formed recording must succeed, which shows that the refusals
    // above came from the answers and not from the setup.
    board_.answer_recordings({200, "tovlak-replay 1\nadapter vga\ncalendar 1766400077\nmode game\nkey 9 27\n"});
    std::string text, error;
    ReplayFile replay;
    EXPECT_TRUE(download_recording(board_.url(), "g1", text, error) && parse_replay(text, replay, error)) << error;
}

}  // namespace
