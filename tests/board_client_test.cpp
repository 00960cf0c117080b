// The window's board client without a board: what it sends and reads back,
// the games it keeps, the player key, the name asked on the game's screen,
// and the recorder that gives each real game a ticket's seed.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "game/arena.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/play_loop.h"
#include "game/prepare_machine.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/text_screen.h"
#include "platform/video.h"
#include "program/board_client/api.h"
#include "program/board_client/client.h"
#include "program/board_client/kept_games.h"
#include "program/board_client/name_prompt.h"
#include "program/board_client/player_key.h"
#include "program/options.h"
#include "program/window_config.h"
#include "program/record.h"
#include "program/replay.h"
#include "program/startup.h"
#include "screen_text.h"
#include "screens/status_bar.h"
#include "test_files.h"

namespace {

using namespace tovlak::board_client;
using test_files::read_file;
using test_files::write_file;

// The one whole answer here, with all five fields in the form parse_ticket takes; the calendar is
// a JSON number, not a string.
const std::string good_ticket =
    R"({"ticket": "t1.abc", "calendar": 1766400123, "adapter": "vga", "board": "daily", "expires": "2026-12-27T02:00:00Z"})";

TEST(BoardApi, ATicketIsReadOnlyWhenWhole) {
    Ticket t;
    std::string error;
    ASSERT_TRUE(parse_ticket(good_ticket, t, error)) << error;
    EXPECT_EQ(t.token, "t1.abc");
    EXPECT_EQ(t.calendar, 1766400123);
    EXPECT_EQ(t.adapter, "vga");
    EXPECT_EQ(t.board, "daily");
    EXPECT_EQ(t.expires, "2026-12-27T02:00:00Z");

    // The first three bodies hold no ticket object at all: nothing, HTML, and valid JSON that is
    // an array. Each of the others spoils one field: a calendar that is a string, negative or a
    // fraction, a token that is missing, empty or holds a newline, and a missing expiry.
    const char* bad[] = {
        "",
        "<html>busy</html>",
        "[1, 2]",
        R"({"ticket": "t1", "calendar": "1766400123", "adapter": "vga", "board": "all", "expires": "x"})",
        R"({"ticket": "t1", "calendar": -5, "adapter": "vga", "board": "all", "expires": "x"})",
        R"({"ticket": "t1", "calendar": 1.5, "adapter": "vga", "board": "all", "expires": "x"})",
        R"({"calendar": 5, "adapter": "vga", "board": "all", "expires": "x"})",
        R"({"ticket": "", "calendar": 5, "adapter": "vga", "board": "all", "expires": "x"})",
        R"({"ticket": "t\n1", "calendar": 5, "adapter": "vga", "board": "all", "expires": "x"})",
        R"({"ticket": "t1", "calendar": 5, "adapter": "vga", "board": "all"})",
    };
    for (const char* body : bad) {
        // Every body gets its own copy of the good ticket, so a failed parse can be seen to leave
        // the token it was handed as it was.
        Ticket untouched = t;
        EXPECT_FALSE(parse_ticket(body, untouched, error)) << body;
        EXPECT_EQ(untouched.token, "t1.abc") << body;
    }
    // The line break in this raw string falls between two members, where JSON allows white space,
    // so the 5,000-letter token is the only ground for refusing it.
    EXPECT_FALSE(parse_ticket(R"({"ticket": ")" + std::string(5000, 'a') + R"(", "calendar": 5, "adapter": "vga",
                              "board": "all", "expires": "x"})",
                              t, error));
}

// The same PostedGame is used all through, so the order matters: the first answer carries no board
// sizes and the lines leave out "of N", then one size is set by hand, then a second answer brings
// both.
TEST(BoardApi, AnAcceptedGameTellsItsRanks) {
    PostedGame p;
    std::string error;
    ASSERT_TRUE(parse_posted_game(
        R"({"id": "g42", "score": 12345, "level": 3, "columns": 20, "ranks": {"all": 17, "daily": 3}})", p, error));
    EXPECT_EQ(p.id, "g42");
    EXPECT_EQ(standing_line(p, "daily"), "score 12,345: rank 3 on today's board, rank 17 of all time");
    // The board asked for picks the wording: "daily" names today's rank and adds the all-time one,
    // while "all" leaves today's rank out though the answer held it.
    EXPECT_EQ(standing_line(p, "all"), "score 12,345: rank 17 on the all-time board");
    p.entries_all = 2345;
    EXPECT_EQ(standing_line(p, "all"), "score 12,345: rank 17 of 2,345 on the all-time board");
    // The boards' sizes, as the board gives them with the ranks.
    ASSERT_TRUE(parse_posted_game(R"({"id": "g42", "score": 12345, "level": 3, "columns": 20,
                                      "ranks": {"all": 17, "daily": 3}, "entries": {"all": 2345, "daily": 1000}})",
                                  p, error));
    EXPECT_EQ(standing_line(p, "daily"), "score 12,345: rank 3 of 1,000 on today's board, rank 17 of 2,345 of all time");
    EXPECT_FALSE(parse_posted_game(R"({"id": "g42"})", p, error));
    EXPECT_FALSE(parse_posted_game("not json", p, error));

    // The edges of the grouping: 999 is the last number without a comma, 1000 the first with one,
    // and 1234567 needs two.
    EXPECT_EQ(group_digits(0), "0");
    EXPECT_EQ(group_digits(999), "999");
    EXPECT_EQ(group_digits(1000), "1,000");
    EXPECT_EQ(group_digits(1234567), "1,234,567");
}

TEST(BoardApi, ARefusalShowsAsOneSafeLine) {
    EXPECT_EQ(error_message(409, R"({"error": "ticket already used"})"), "ticket already used");
    EXPECT_EQ(error_message(502, "<html>Bad gateway</html>"), "HTTP status 502");
    // In a raw string the escapes reach the JSON parser untouched and become a real newline and a
    // real escape character. Each of them turns into one question mark, while the printable "[31m"
    // after them stays.
    EXPECT_EQ(error_message(409, R"({"error": "name\n\u001b[31mclaimed"})"), "name??[31mclaimed");
    // A message of 5,000 letters must come out cut, so that a long answer still fits on a line.
    const std::string shown = error_message(400, R"({"error": ")" + std::string(5000, 'x') + R"("})");
    EXPECT_LT(shown.size(), 200u);
}

// By the answer's reason, whatever its message says; without a reason the
// game knows (a proxy's answer, a newer board's word), by the status as its
// reasons all meet it, and kept to be tried again where they differ: the
// message's words are never read.
TEST(BoardApi, RefusalsAreMetAsTheyMust) {
    // The message is never passed to classify_refusal; it stands in the table to show that
    // misleading words change nothing, and it is printed when a case fails.
    struct Case {
        long status;
        const char* reason;
        const char* message;
        Refusal expected;
    } cases[] = {
        {422, "too_early", "come back in a minute", Refusal::retry},
        {409, "ticket_used", "that name's ticket was spent", Refusal::already_there},
        {409, "already_posted", "seen it", Refusal::already_there},
        {409, "name_claimed", "taken", Refusal::name_taken},
        {422, "not_scored", "the game arrived without a game over", Refusal::never},
        {422, "ticket_mismatch", "wrong seed", Refusal::never},
        {400, "malformed", "bad", Refusal::never},
        {400, "bad_ticket", "forged", Refusal::never},
        {400, "ticket_expired", "too old", Refusal::never},
        {403, "blocked", "the player key is blocked", Refusal::never},
        {413, "too_large", "big", Refusal::never},
        {429, "too_many_requests", "slow down", Refusal::retry},
        {503, "busy", "busy", Refusal::retry},
        {503, "unavailable", "no database", Refusal::retry},
        {500, "server_error", "oops", Refusal::retry},
        {404, "not_found", "no such address", Refusal::retry},
        {405, "not_allowed", "use POST", Refusal::retry},
        // No reason, or one this game does not know.
        {409, "", "the name 'Ann' belongs to another player", Refusal::retry},
        {409, "", "this recording is on the board already", Refusal::retry},
        {422, "", "the game arrived 3 s after its ticket, but takes 95 s to play at its own pace", Refusal::retry},
        {422, "", "the game does not end in a game over", Refusal::retry},
        {400, "", "the ticket has expired", Refusal::never},
        {403, "", "forbidden", Refusal::never},
        {413, "", "Request Entity Too Large", Refusal::never},
        {404, "", "not found", Refusal::retry},
        {429, "", "too many requests", Refusal::retry},
        {500, "", "HTTP status 500", Refusal::retry},
        {502, "", "Bad Gateway", Refusal::retry},
        {503, "", "all workers busy", Refusal::retry},
        {410, "", "gone", Refusal::retry},
        {422, "a_newer_word", "the game arrived too early", Refusal::retry},
        {409, "a_newer_word", "the name is claimed", Refusal::retry},
        {400, "a_newer_word", "the name is claimed", Refusal::never},
    };
    // Status 409 shows why a reason is needed: ticket_used means already_there and name_claimed
    // means name_taken, so a bare 409 can only be retried. The known reasons under 400 all mean
    // never, so a bare 400, or one with an unknown word, is given up as well.
    for (const Case& c : cases)
        EXPECT_EQ(classify_refusal(c.status, c.reason), c.expected) << c.status << " " << c.reason << ": " << c.message;
}

TEST(BoardApi, AnErrorsReasonIsReadOnlyWhenItIsAWord) {
    EXPECT_EQ(error_reason(R"({"error": "the game arrived early", "reason": "too_early"})"), "too_early");
    // In turn: no reason, a number, capitals with a space, a space alone, an empty word, no JSON,
    // and an array instead of an object. All give an empty reason, which classify_refusal then
    // settles by the status.
    for (const char* body : {R"({"error": "old board"})", R"({"error": "x", "reason": 7})", R"({"reason": "Too Early"})",
                             R"({"reason": "too early"})", R"({"reason": ""})", "not json", R"(["too_early"])"})
        EXPECT_EQ(error_reason(body), "") << body;
    // Forty lower-case letters break no rule but the one on length.
    EXPECT_EQ(error_reason(R"({"reason": ")" + std::string(40, 'a') + R"("})"), "");
}

// One trailing slash is dropped and a path is kept. The refused ones lack a scheme, use one other
// than http or https, name no host, hold a space, or carry a query.
TEST(BoardApi, OnlyABoardsAddressIsTaken) {
    std::string url, error;
    ASSERT_TRUE(normalise_board_url("http://127.0.0.1:8080/", url, error));
    EXPECT_EQ(url, "http://127.0.0.1:8080");
    ASSERT_TRUE(normalise_board_url("https://board.example/tovlak", url, error));
    EXPECT_EQ(url, "https://board.example/tovlak");
    for (const char* bad : {"", "127.0.0.1:8080", "file:///etc/passwd", "ftp://x", "http://", "http:///x",
                            "http://a b", "http://x/?q=1", "gopher://x"})
        EXPECT_FALSE(normalise_board_url(bad, url, error)) << bad;
}

// The longest name is 39 characters, the same length at which the name prompt stops taking
// letters. A name of spaces counts as no name, and tabs and bytes outside ASCII are refused, here
// the two UTF-8 bytes of an accented e.
TEST(BoardApi, NamesAndIdsAreWhatTheBoardTakes) {
    EXPECT_TRUE(valid_board_name("Ann"));
    EXPECT_TRUE(valid_board_name(std::string(39, 'x')));
    EXPECT_FALSE(valid_board_name(std::string(40, 'x')));
    EXPECT_FALSE(valid_board_name(""));
    EXPECT_FALSE(valid_board_name("   "));
    EXPECT_FALSE(valid_board_name("tab\there"));
    EXPECT_FALSE(valid_board_name("caf\xc3\xa9"));
    EXPECT_TRUE(valid_entry_id("a1B2-_"));
    // Dots, slashes and question marks have a meaning of their own in a web address, so an id that
    // holds them is refused, not escaped.
    EXPECT_FALSE(valid_entry_id("../../etc"));
    EXPECT_FALSE(valid_entry_id("1?x=2"));
    EXPECT_FALSE(valid_entry_id(""));
}

// The quotes in the name and the newlines in the replay must arrive escaped, or the body would not
// be valid JSON. The ticket requests are compared whole, so the order of their members and the
// lack of spaces count too; without a key the player_key member is left out, not sent empty.
TEST(BoardApi, ThePostCarriesTheKeyInItsBodyOnly) {
    const std::string body = game_post("t1", {.name = "Ann \"A\""}, "k3y", "tovlak-replay 1\nadapter vga\n");
    EXPECT_NE(body.find(R"("player_key":"k3y")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("name":"Ann \"A\"")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("replay":"tovlak-replay 1\nadapter vga\n")"), std::string::npos) << body;
    EXPECT_EQ(ticket_request(BoardKind::daily, "ega"), R"({"adapter":"ega","board":"daily"})");
    EXPECT_EQ(ticket_request(BoardKind::all, "vga", "k3y"), R"({"adapter":"vga","board":"all","player_key":"k3y"})");
}

// Builds an argv as main would get it, with the program's name first. The pointers lead into the
// strings of words, so the insert has to come before they are taken, since it may move the
// strings, and words must outlive the call to parse_options.
bool parse_args(std::vector<std::string> words, Options& o, std::string& error) {
    words.insert(words.begin(), "tovlak");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return parse_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(BoardOptions, TheWindowTakesABoardTheDailyGameAndAnEntryToWatch) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_args({"--board", "http://127.0.0.1:8080", "--daily"}, o, error)) << error;
    EXPECT_EQ(o.board, "http://127.0.0.1:8080");
    EXPECT_TRUE(o.board_set);
    EXPECT_TRUE(o.daily);
    Options w;
    // The value may follow an equals sign or stand as the next word; both forms are mixed here in
    // one command.
    ASSERT_TRUE(parse_args({"--board=https://b.example", "--watch", "g42", "--board-ca", "/etc/b/ca.pem"}, w, error)) << error;
    EXPECT_EQ(w.watch, "g42");
    EXPECT_EQ(w.board_ca, "/etc/b/ca.pem");
    Options none;
    // The value alone can't tell an empty --board from none at all, which is why board_set exists.
    ASSERT_TRUE(parse_args({"--board", ""}, none, error)) << error;
    EXPECT_TRUE(none.board_set) << "an empty --board plays for no board this time";
    // A missing value, a value given to a plain switch, and a board asked for together with a
    // headless run.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--board"}, {"--daily=yes"}, {"--headless", "--until", "10", "--board", "http://x"}}) {
        Options b;
        EXPECT_FALSE(parse_args(bad, b, error)) << bad[0];
    }
    const std::string usage = usage_text();
    for (const char* line : {"--board URL", "--daily", "--watch ID", "--board-ca FILE"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

// Only the first equals sign divides a line, so the name "Ann = A" keeps its own. The key_slam
// line comes back word for word in kept_lines, and writing the settings out and reading them again
// must give an equal config.
TEST(BoardOptions, TheSettingsKeepTheBoardAndTheNameOnIt) {
    tovlak::WindowConfig c;
    tovlak::parse_window_config(
        "board = http://127.0.0.1:8080\nboard_name = Ann = A\nboard_ca_file = /etc/b/ca.pem\nkey_slam = A\n", c);
    EXPECT_EQ(c.board, "http://127.0.0.1:8080");
    EXPECT_EQ(c.board_ca_file, "/etc/b/ca.pem");
    EXPECT_EQ(c.board_details.name, "Ann = A");
    EXPECT_EQ(c.kept_lines, "key_slam = A\n");
    tovlak::WindowConfig again;
    tovlak::parse_window_config(tovlak::format_window_config(c), again);
    EXPECT_TRUE(again == c);
    EXPECT_EQ(tovlak::format_window_config(tovlak::WindowConfig{}).find("board"), std::string::npos)
        << "no board lines unless there is a board";
}

// A certificate authorities' file that cannot be read stops the window
// before it opens, saying which.
TEST(BoardOptions, AnUnreadableAuthoritiesFileIsSaidAtOnce) {
    // Both display variables are taken out of the environment, so no window can open even where
    // the tests run on a desktop. The error stream is joined to the output because the message is
    // looked for there.
    const auto r = test_files::run_command("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(TOVLAK_BINARY) +
                                           " --board https://127.0.0.1:1 --board-ca /nonexistent/ca.pem 2>&1");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--board-ca '/nonexistent/ca.pem': No such file or directory"), std::string::npos) << r.output;
}

// Builds a game that differs from its fellows only in board and token: the board decides which
// list it shows up in, and the token tells the tests which game they got back.
KeptGame a_game(const std::string& board, const std::string& token) {
    KeptGame g;
    g.board_url = board;
    g.ticket.token = token;
    g.ticket.calendar = 1766400000;
    g.ticket.adapter = "vga";
    g.ticket.board = "all";
    g.ticket.expires = "2026-12-27T00:00:00Z";
    g.replay = "tovlak-replay 1\nadapter vga\ncalendar 1766400000\nmode game\n";
    return g;
}

TEST(KeptGames, AreKeptPerBoardInAFolderForThePlayerAlone) {
    const test_files::ScratchDir scratch("kept");
    const std::string folder = kept_games_folder(scratch.path().string() + "/");
    std::string error;
    KeptGame first = a_game("http://a", "t1"), second = a_game("http://a", "t2"), other = a_game("http://b", "t3");
    ASSERT_TRUE(keep_game(folder, first, error)) << error;
    ASSERT_TRUE(keep_game(folder, second, error)) << error;
    ASSERT_TRUE(keep_game(folder, other, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask strips the file type from st_mode, leaving the permission bits: everything for the
    // owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Something else in the folder, and a torn file, are left alone.
    write_file(folder + "game-0-torn.json", R"({"board_url": "http://a", "ticket": )");
    write_file(folder + "notes.txt", "mine");

    // Games come back in the order they were kept, t1 before t2. The game for the other board is
    // left out, and the torn file is passed over without spoiling the list.
    std::vector<KeptGame> kept = kept_games_for(folder, "http://a");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].ticket.token, "t1");
    EXPECT_EQ(kept[1].ticket.token, "t2");
    EXPECT_EQ(kept[0].replay, first.replay);
    EXPECT_EQ(kept[0].ticket.calendar, 1766400000);
    // The game forgotten is the one read back from the folder, not the one built above. After it
    // goes, the second game for this board and the one for the other board must both still be
    // there.
    forget_game(kept[0]);
    kept = kept_games_for(folder, "http://a");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].ticket.token, "t2");
    EXPECT_EQ(kept_games_for(folder, "http://b").size(), 1u);
    EXPECT_TRUE(read_file(folder + "notes.txt") == "mine");
}

// One hour past the expiry is still within the margin; 25 hours is one hour beyond a day.
// Fractions of a second and "+00:00" in place of "Z" are read as the same moment. A date that
// can't be read never counts as expired, even 1,000 hours on.
TEST(KeptGames, ADeadTicketIsOnlyJudgedWithADaysMargin) {
    const int64_t expiry = 1798336800;  // 2026-12-27T02:00:00Z
    EXPECT_FALSE(long_expired("2026-12-27T02:00:00Z", expiry + 3600));
    EXPECT_TRUE(long_expired("2026-12-27T02:00:00Z", expiry + 25 * 3600));
    EXPECT_TRUE(long_expired("2026-12-27T02:00:00.123+00:00", expiry + 25 * 3600));
    EXPECT_FALSE(long_expired("tomorrow", expiry + 1000 * 3600));
}

// A board down for hours is tried again at most every five minutes, never
// less and less often.
TEST(BoardClientRetries, WaitLongerEachTimeUpToFiveMinutes) {
    using std::chrono::seconds;
    std::vector<long> waits;
    seconds wait{0};
    // Each wait is fed back in to get the next. From zero the first is 15 seconds, then it doubles
    // up to 240; the next doubling would give 480 and is held at 300.
    for (int i = 0; i < 12; ++i) waits.push_back((wait = longer_backoff(wait)).count());
    EXPECT_EQ(waits, (std::vector<long>{15, 30, 60, 120, 240, 300, 300, 300, 300, 300, 300, 300}));
}

TEST(PlayerKey, IsMadeOnceForTheOwnerAlone) {
    const test_files::ScratchDir scratch("key");
    const std::string folder = scratch.path().string() + "/";
    std::string key, again, error;
    ASSERT_TRUE(load_player_key(folder, key, error)) << error;
    // The key is 64 lower-case hex digits, and the second load must read the same one back from
    // the file instead of making another.
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    struct stat st {};
    ASSERT_EQ(stat((folder + "board-player-key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(load_player_key(folder, again, error)) << error;
    EXPECT_EQ(again, key);

    // A file that holds no key is not replaced by a new one: the name it
    // claimed would be lost.
    write_file(folder + "board-player-key", "not a key\n");
    EXPECT_FALSE(load_player_key(folder, again, error));
    EXPECT_NE(error.find("holds no player key"), std::string::npos) << error;
    EXPECT_EQ(read_file(folder + "board-player-key"), "not a key\n");
    // Without a folder there is nowhere to keep a key, so the load fails.
    EXPECT_FALSE(load_player_key("", again, error));
}

class BoardNamePrompt : public ::testing::Test {
protected:
    void SetUp() override {
        // The host goes in before the clock, the adapter and the machine are set up, the same
        // order as in play_for_board.
        tovlak::set_host(&host_);
        start_clock();
        set_display_adapter(adapter_vga);
        prepare_machine();
    }
    // The host is a member of the fixture and dies with it, so the global pointer to it is cleared
    // first.
    void TearDown() override { tovlak::set_host(nullptr); }
    // All keys are scheduled before the question is asked, because ask_board_name doesn't return
    // until it has its answer. They come 50 ms apart: from a clock at 0 the first falls at 150 ms
    // and the second at 200.
    std::string ask(const std::vector<int>& keys) {
        // After the prompt has emptied the buffer.
        int64_t at = host_.now_us() / 1000 + 100;
        for (int k : keys) host_.schedule_key(at += 50, k);
        return ask_board_name();
    }
    tovlak::HeadlessHost host_;
};

TEST_F(BoardNamePrompt, TakesWhatTheNameEntryTakes) {
    // The spaces at both ends are missing from the result, and the backspace takes away the x,
    // which leaves "Ann".
    EXPECT_EQ(ask({' ', 'A', 'n', 'x', key_backspace, 'n', ' ', key_enter}), "Ann");
    // Delete removes the last letter just as backspace does, so one b goes and another takes its
    // place.
    EXPECT_EQ(ask({'B', 'o', 'b', key_del, 'b', key_enter}), "Bob");
    // Arrow and function keys add nothing to the name and don't end the question.
    EXPECT_EQ(ask({'Z', key_up, key_f10, key_enter}), "Z");
    // Escape gives an empty name even when letters were already typed.
    EXPECT_EQ(ask({'Q', key_escape}), "");
    // Of 45 letters the last six are dropped, and Enter still ends the question.
    std::vector<int> long_name(45, 'w');
    long_name.push_back(key_enter);
    EXPECT_EQ(ask(long_name), std::string(39, 'w'));
}

TEST_F(BoardNamePrompt, AsksBelowTheTable) {
    set_text_position(23, 1);
    output_text("left over from before");
    EXPECT_EQ(ask({'A', 'n', 'n', key_enter}), "Ann");
    // The whole row of 80 columns is compared: 11 blanks, 27 characters of question and answer,
    // and 42 blanks. Anything left of the old text, which began in column 1, would show.
    EXPECT_EQ(text_at(23, 1, 80), std::string(11, ' ') + "Your name on the board: Ann" + std::string(42, ' '));
}

// What the board's recorder hands over when a game ends, copied at that moment so that it can be
// looked at after the recorder is gone.
struct HandedGame {
    ReplayFile replay;
    std::string trace;
    int16_t result;
};

// Plays real games through the program's hooks on a host whose keys keep
// coming; a board's recorder below, optionally --record's around it.
std::vector<HandedGame> play_for_board(const std::vector<int64_t>& seeds, const std::string& record_path = "") {
    tovlak::HeadlessHost host;
    // One key every 700 ms for just under 40 minutes, 3,428 in all, going round the same six keys.
    // They are laid down once, before the first game, and not again for each one.
    for (int64_t ms = 700, n = 0; ms < 40 * 60 * 1000; ms += 700, ++n)
        host.schedule_key(ms, std::vector<int>{key_up, key_down, key_down, key_space, key_up, key_left}[n % 6]);
    size_t game_number = 0;
    std::vector<HandedGame> handed;
    tovlak::RecordingHost* board_recorder = nullptr;
    // The seed is looked up through game_number at the time of asking, so the loop below must
    // count with this very variable and not one of its own.
    tovlak::RecordingHost board(host, "vga",
                                tovlak::GameRecorder{[&]() -> std::optional<int64_t> { return seeds[game_number]; },
                                                     [&](const ReplayFile& r, int16_t result) {
                                                         // The recorder's own trace is wanted here, but this
                                                         // function is built as an argument to that
                                                         // recorder's constructor. The pointer bridges the
                                                         // gap: it is set right after construction, before
                                                         // any game can end.
                                                         handed.push_back({r, board_recorder->trace(), result});
                                                     }});
    board_recorder = &board;
    // Declared after the board's recorder because it wraps it: locals are destroyed in reverse
    // order, so the outer recorder goes first, while the one it refers to still exists.
    std::optional<tovlak::RecordingHost> file_recorder;
    if (!record_path.empty()) file_recorder.emplace(board, record_path, "vga");
    // The outermost recorder becomes the host, so calls pass through --record's recorder, when
    // there is one, to the board's and on to the headless host.
    tovlak::set_host(file_recorder ? &*file_recorder : &board);
    for (game_number = 0; game_number < seeds.size(); ++game_number) {
        start_clock();
        // The game, the arena and the falling piece are globals, so each round clears them;
        // otherwise the second game would start from the end of the first.
        game = GameState{};
        clear_arena();
        active_piece = ActivePiece{};
        set_display_adapter(adapter_vga);
        prepare_machine();
        draw_status_frame();
        // The hooks are called by hand around play_game, since the test runs the game without the
        // program's own loop. The recorder learns from them where each game begins and ends.
        game_hooks.started();
        const int16_t result = play_game();
        game_hooks.ended(result);
    }
    // The hosts are locals of this function, so the global pointer is cleared before they go.
    tovlak::set_host(nullptr);
    return handed;
}

// Each real game is handed over whole, with the seed the board gave it.
TEST(BoardRecorder, EveryRealGameIsHandedOverWithItsTicketsSeed) {
    const std::vector<HandedGame> handed = play_for_board({1000, 777777});
    ASSERT_EQ(handed.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handed[i].result, 0) << "a game over";
        EXPECT_EQ(handed[i].replay.calendar, i == 0 ? 1000 : 777777);
        EXPECT_GT(handed[i].replay.keys.size(), 10u);
        ReplayFile parsed;
        std::string error, replayed;
        // The replay goes through its text form before it is played, so this checks the written
        // format as well. An equal trace means that the seed, the adapter and the keys in the text
        // are enough to bring back the same game.
        ASSERT_TRUE(parse_replay(tovlak::format_replay(handed[i].replay), parsed, error)) << error;
        play_replay(parsed, replayed);
        EXPECT_EQ(replayed, handed[i].trace);
        EXPECT_NE(replayed.find("end result 0"), std::string::npos);
    }
    // Equal traces for seeds 1000 and 777777 would suggest that the seed had no effect or that the
    // first game was handed over twice.
    EXPECT_NE(handed[0].trace, handed[1].trace);
    EXPECT_FALSE(game_hooks.started) << "the recorder gave the hooks back";
}

// --record around the board's recorder writes the first of those games.
TEST(BoardRecorder, RecordStillWritesTheFirstGame) {
    const test_files::ScratchDir scratch("board-recorder");
    const std::string path = scratch / "first.replay";
    const std::vector<HandedGame> handed = play_for_board({1000, 777777}, path);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].replay.calendar, 1000);
    EXPECT_EQ(handed[1].replay.calendar, 777777);
    // Both recorders must have seen the same game, down to the seed from the board, though only
    // the inner one was given the seeds. The second game must not have overwritten the file.
    EXPECT_EQ(read_file(path), tovlak::format_replay(handed[0].replay));
    EXPECT_FALSE(game_hooks.started) << "the recorders gave the hooks back";
}

}  // namespace
