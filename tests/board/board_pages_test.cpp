// The board's own pages served by tovlak-board: "find me" by name and by
// entry, next and previous pages through a board of 1,000 entries, a
// player's page, and an entry's page with the picture of its last screen.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <regex>

#include "board/server/names.h"
#include "board/server/storage.h"
#include "board/server/dates.h"
#include "board_fixture.h"
#include "host/screen_png.h"
#include "toolbox/png_file.h"
#include "program/replay.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

// The rows of a board's page: each entry's id and rank, and the marked one.
struct Rows {
    std::vector<std::pair<int64_t, int64_t>> rows;  // id, rank
    // Stays 0 when no row carries the mark. If several did, the last one read would be kept.
    int64_t marked = 0;
};

// Rows keep the order of the page, because the matches are taken from top to bottom. A row with id
// entry-12, class marked and 3 in its first cell gives the pair 12, 3 and sets marked to 12. A
// page without entry rows gives an empty list.
Rows rows_of(const std::string& page) {
    Rows r;
    // The class must follow the id directly, and other attributes may come after it. The regex is
    // a named local because the iterator keeps a pointer to it.
    const std::regex row(R"re(<tr id="entry-(\d+)"( class="marked")?[^>]*><td>(\d+)</td>)re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
        r.rows.emplace_back(std::stoll((*it)[1]), std::stoll((*it)[3]));
        if ((*it)[2].matched) r.marked = std::stoll((*it)[1]);
    }
    return r;
}

// Finds the link only where rel comes straight after href. The empty string means there is no such
// link, and the page-turning loops below end on it.
std::string link_of(const std::string& page, const std::string& rel) {
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("href=\"([^\"]+)\" rel=\"" + rel + "\""))) return "";
    // The address stands HTML-escaped in the page, so its ampersands are restored before it can be
    // used as a request.
    return std::regex_replace(m[1].str(), std::regex("&amp;"), "&");
}

// A board of 1,000 entries of 40 players, stored before the server starts.
class BoardOfAThousand : public ::testing::Test {
protected:
    // Runs anew before each test, so each one has its own folder, its own thousand entries and its
    // own server.
    void SetUp() override {
        fs::create_directories(scratch_ / "data");
        auto storage = board::open_storage((scratch_ / "data" / "board.sqlite").string(), 1);
        // The constant seed gives the same scores on every run.
        std::mt19937 random(3);
        for (int n = 0; n < 1000; ++n) {
            board::NewGame g;
            g.ticket_id = "t" + std::to_string(n);
            // Odd n goes to the daily board too, which makes 500 entries there. The marked-up name
            // falls on n = 7, 47, 87 and so on, all odd, so each of that player's 25 games has a
            // day.
            g.day = n % 2 ? "2024-02-29" : "";
            g.name = n % 40 == 7 ? "<i>Mallory</i>" : "Player " + std::to_string(n % 40);
            g.claim = board::name_claim(g.name);
            g.player = "key of " + g.claim;
            // Every eleventh entry scores 5000, which puts 91 equal scores on the board, so the
            // order among ties is tested as well. No random number is drawn for those entries.
            g.score = static_cast<int32_t>(n % 11 == 0 ? 5000 : random() % 90'000);
            g.level = 3;
            g.posted_ms = 1800000000000 + n;
            g.recording_hash = "r" + std::to_string(n);
            g.recording = board::compress_recording("recording");
            const board::Added a = storage->add_game(g);
            // A fatal failure here ends SetUp, and the test's body is then not run on a
            // half-filled board.
            ASSERT_EQ(a.outcome, board::AddOutcome::added);
            claims_[a.id] = g.claim;
        }
        // The test lets go of its own storage before the server opens the same folder.
        storage.reset();
        server_ = std::make_unique<BoardServer>(scratch_ / "data");
    }

    int port() const { return server_->port(); }

    ScratchDir scratch_{"board-pages"};
    std::map<int64_t, std::string> claims_;
    // Declared after the scratch folder, so it is destroyed first and the server is gone before
    // its folder's object is.
    std::unique_ptr<BoardServer> server_;
};

TEST_F(BoardOfAThousand, NextAndPreviousPagesGoThroughTheWholeBoardInOrder) {
    for (const std::string board : {"all", "daily/2024-02-29"}) {
        const auto whole = whole_board(port(), board);
        const std::string base = board == "all" ? "/board" : "/board/daily/2024-02-29";
        std::vector<std::pair<int64_t, int64_t>> down;
        std::string page = get(port(), base).body, next;
        // Stops at the page without a next link, and page then still holds that last page for the
        // way back. The limit of 20 ends the test if the links ever run in a circle.
        for (int pages = 0;; ++pages) {
            ASSERT_LT(pages, 20);
            for (const auto& r : rows_of(page).rows) down.push_back(r);
            if ((next = link_of(page, "next")).empty()) break;
            page = get(port(), next).body;
        }
        // Equal sizes are required first, because the loop below uses one index for both lists.
        ASSERT_EQ(down.size(), whole.size()) << board;
        for (size_t i = 0; i < down.size(); ++i) {
            ASSERT_EQ(std::to_string(down[i].first), whole[i]["id"]) << board << " row " << i;
            // Ranks run 1, 2, 3 without gaps or shared places, even through the entries of equal
            // score.
            ASSERT_EQ(down[i].second, static_cast<int64_t>(i + 1));
        }
        // Back up from the last page.
        size_t above = static_cast<size_t>(rows_of(page).rows.front().second - 1);
        // Here above counts the entries before the page in hand. If the last page began at rank
        // 901 it would be 900, and a previous page of 100 rows would bring it to 800 and have to
        // begin at rank 801.
        for (std::string previous; !(previous = link_of(page, "prev")).empty();) {
            page = get(port(), previous).body;
            const auto rows = rows_of(page).rows;
            ASSERT_FALSE(rows.empty());
            above -= rows.size();
            EXPECT_EQ(rows.front().second, static_cast<int64_t>(above + 1)) << board;
            EXPECT_EQ(std::to_string(rows.front().first), whole[above]["id"]) << board;
        }
        // The page without a previous link must be the top of the board, with nothing left above
        // it.
        EXPECT_EQ(above, 0u) << board;
    }
}

TEST_F(BoardOfAThousand, FindMeOpensThePageThatHoldsTheEntryWithItsRowMarked) {
    const auto whole = whole_board(port());
    struct Case {
        std::string asked;
        size_t place;  // on the all-time board, from 0
    };
    // The best entry of "Player 13" (in any case and spacing), and entries
    // by id on several pages.
    size_t best_13 = 0;
    while (whole[best_13]["name"] != "Player 13") ++best_13;
    // The first case asks for the name with a leading space, two inner spaces and capitals. The
    // whole board is in rank order, so the first entry found under a name is that player's best.
    const Case cases[] = {{"/board?find=%20PLAYER%20%2013", best_13},
                          {"/board?entry=" + whole[0]["id"].get<std::string>(), 0},
                          {"/board?entry=" + whole[99]["id"].get<std::string>(), 99},
                          {"/board?entry=" + whole[100]["id"].get<std::string>(), 100},
                          {"/board?entry=" + whole[777]["id"].get<std::string>(), 777},
                          {"/board?entry=" + whole[999]["id"].get<std::string>(), 999}};
    for (const Case& c : cases) {
        const HttpReply moved = get(port(), c.asked);
        ASSERT_EQ(moved.status, 303) << c.asked;
        const std::string to = moved.header("Location");
        const std::string id = whole[c.place]["id"];
        EXPECT_EQ(to.substr(to.find('#')), "#entry-" + id) << c.asked;
        // A fragment is for the browser and is not part of a request, so it is cut off here. The
        // rest of the address alone must make the server mark the row.
        const Rows rows = rows_of(get(port(), to.substr(0, to.find('#'))).body);
        EXPECT_EQ(std::to_string(rows.marked), id) << c.asked;
        // Turns true only if the row is on the page and its rank is the place counted from 1, so
        // place 99 must show rank 100.
        bool shown = false;
        for (const auto& [row, rank] : rows.rows)
            if (std::to_string(row) == id) shown = rank == static_cast<int64_t>(c.place + 1);
        EXPECT_TRUE(shown) << c.asked << " -> " << to;
    }
    // An entry of another board, or a name with none there: said on the page.
    const auto daily = whole_board(port(), "daily/2024-02-29");
    // Takes the first entry whose id is missing from the daily board, which is one stored with an
    // even n.
    std::string all_time_only;
    for (const auto& e : whole)
        if (std::none_of(daily.begin(), daily.end(), [&](const json& d) { return d["id"] == e["id"]; })) {
            all_time_only = e["id"];
            break;
        }
    const HttpReply elsewhere = get(port(), "/board/daily/2024-02-29?entry=" + all_time_only);
    EXPECT_EQ(elsewhere.status, 200);
    EXPECT_NE(elsewhere.body.find("That game is not on this board."), std::string::npos);
    // The name asked for is markup itself, so the message has to show it escaped.
    const HttpReply nobody = get(port(), "/board?find=%3Cb%3ENobody");
    EXPECT_NE(nobody.body.find("No game of &lt;b&gt;Nobody is on this board."), std::string::npos) << nobody.body;
}

TEST_F(BoardOfAThousand, SearchAndAPlayersPageShowThatPlayerOnlyAndNamesAsText) {
    // Player 1 and Player 10 to 19 are expected, eleven names in all. Player 21 and Player 31 must
    // stay out, although they end in 1.
    const std::string found = get(port(), "/board/search?name=player%201").body;
    std::set<std::string> names;
    const std::regex name_link(R"re(<a href="/board/player/[^"]+">([^<]+)</a>)re");
    for (auto it = std::sregex_iterator(found.begin(), found.end(), name_link); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    std::set<std::string> expected = {"Player 1"};
    for (int n = 10; n < 20; ++n) expected.insert("Player " + std::to_string(n));
    EXPECT_EQ(names, expected);

    // The slash inside the name is sent as %2F, so that the name stays one segment of the path. It
    // is asked in lower case, and the heading must still show the stored spelling.
    const HttpReply page = get(port(), "/board/player/%3Ci%3Emallory%3C%2Fi%3E");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<i>"), std::string::npos);
    EXPECT_NE(page.body.find("<h2>&lt;i&gt;Mallory&lt;/i&gt;</h2>"), std::string::npos);
    const std::regex game_link(R"re(href="/board/game/(\d+)")re");
    std::set<int64_t> games;
    for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), game_link); it != std::sregex_iterator();
         ++it)
        games.insert(std::stoll((*it)[1]));
    // Without this the loop below would pass on a page that lists no game.
    ASSERT_FALSE(games.empty());
    // An id that was not stored in SetUp gets an empty claim from the map and fails the
    // comparison.
    for (int64_t id : games) EXPECT_EQ(claims_[id], board::name_claim("<i>mallory</i>")) << id;
    EXPECT_NE(page.body.find("All time"), std::string::npos);
    EXPECT_NE(page.body.find("Daily 2024-02-29"), std::string::npos);
    EXPECT_EQ(get(port(), "/board/player/Nobody").status, 404);
}

// The picture of an entry's last screen is the headless host's picture at
// the end of its replay, made once; an entry without its recording has
// a page without one.
TEST(BoardEntryPage, ThePictureIsTheHeadlessHostsLastScreenMadeOnce) {
    ScratchDir scratch("board-entry");
    std::string replay, id;
    json answer;
    {
        // The scale of 0 lets a game made in an instant be posted at once. This server lives only
        // to the end of the block, so the next one can take over the same folder.
        BoardServer today(scratch / "data", {"--play-time-scale", "0"});
        const TicketGot ticket = take_ticket(today.port(), "daily");
        replay = text_of(made_game(ticket.calendar, 9));
        const HttpReply posted =
            post(today.port(), "/api/games", game_body(ticket.text, "Eve <3", player_key(1), replay));
        ASSERT_EQ(posted.status, 201) << posted.body;
        answer = posted.body_json();
        id = answer["id"];
        EXPECT_EQ(get(today.port(), "/board/game/" + id + ".png").status, 404)
            << "the day's pieces are not shown while its game can be played";
    }
    // Two days on, the day's game is over and its last screen can be shown.
    BoardServer server(scratch / "data",
                       {"--play-time-scale", "0", "--public-url", "https://board.example/", "--clock-offset", "172800"});

    // The second server's clock runs 172800 seconds ahead, which is two days of 86400.
    const HttpReply first = get(server.port(), "/board/game/" + id + ".png");
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.header("Content-Type"), "image/png");
    EXPECT_NE(first.header("Cache-Control").find("max-age="), std::string::npos);
    int width = 0, height = 0;
    std::vector<uint32_t> served;
    ASSERT_TRUE(tovlak::read_png_bytes(first.body.data(), first.body.size(), width, height, served));

    // The headless host's picture when the replay ends, as the program's
    // --replay --headless leaves it. (A --shot is taken only as the virtual
    // clock passes its moment, so none shows a picture drawn after the last
    // wait, such as the game-over count of the score.)
    ReplayFile parsed;
    std::string error, trace, png;
    ASSERT_TRUE(parse_replay(replay, parsed, error)) << error;
    // The replay is played inside the test's own process, and the encoder then takes the screen as
    // it was left. Nothing that draws may come between the two calls.
    play_replay(parsed, trace);
    ASSERT_TRUE(tovlak::encode_screen_png(png));
    int native_width = 0, native_height = 0;
    std::vector<uint32_t> native;
    ASSERT_TRUE(tovlak::read_png_bytes(png.data(), png.size(), native_width, native_height, native));
    EXPECT_EQ(width, native_width);
    EXPECT_EQ(height, native_height);
    EXPECT_TRUE(served == native) << "the served picture is not the headless host's at the replay's end";

    // Made once: the second answer is the file kept (changed here to tell).
    const auto kept = scratch / "data" / "pictures" / (id + ".png");
    ASSERT_TRUE(fs::exists(kept));
    std::string marked;
    // Two pixels in one row cannot be mistaken for a real screen, so getting these bytes back
    // proves that the file was read and not drawn again.
    ASSERT_TRUE(tovlak::encode_png(2, 1, {0xff0000, 0x00ff00}, marked));
    test_files::write_file(kept, marked);
    EXPECT_EQ(get(server.port(), "/board/game/" + id + ".png").body, marked);

    const HttpReply page = get(server.port(), "/board/game/" + id);
    ASSERT_EQ(page.status, 200);
    const std::string address = "https://board.example/board/game/" + id;
    // The last item is made a std::string because all items of a braced list in a range-for need
    // one type. It stops after the name, so the rest of the title is left open.
    for (const std::string& tag : {"<meta property=\"og:image\" content=\"" + address + ".png\">",
                                   "<meta property=\"og:url\" content=\"" + address + "\">",
                                   std::string("<meta property=\"og:title\" content=\"TOVLAK: Eve &lt;3, ")})
        EXPECT_NE(page.body.find(tag), std::string::npos) << tag << "\n" << page.body;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.body, m, std::regex("<p class=\"share\" id=\"share\">([^<]*)</p>")))
        << page.body;
    const int score = answer["score"];
    std::string grouped = std::to_string(score);
    // One comma is enough below a million: 12345 becomes 12,345, while 950 stays as it is.
    if (score >= 1000) grouped.insert(grouped.size() - 3, ",");
    // The day is today by the test's own clock, not the second server's, which is two days on.
    EXPECT_EQ(m[1].str(), "TOVLAK daily " + board::day_of(board::now_ms()) + ": " + grouped + ", level " +
                              std::to_string(answer["level"].get<int>()) + ", rank 1 of 1 " + address);
    // Width 2 and height 1 are those of the file swapped in above, so the page takes its measures
    // from the kept picture.
    EXPECT_NE(page.body.find("<img src=\"/board/game/" + id + ".png\" width=\"2\" height=\"1\""), std::string::npos);

    // Its recording dropped (and no picture kept): a page without one.
    const TicketGot other = take_ticket(server.port());
    const HttpReply second =
        post(server.port(), "/api/games",
             game_body(other.text, "Eve <3", player_key(1), text_of(made_game(other.calendar, 10))));
    ASSERT_EQ(second.status, 201) << second.body;
    const std::string dropped = second.body_json()["id"];
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((scratch / "data" / "board.sqlite").c_str(), &db), SQLITE_OK);
    // The server has the same database open, so the delete waits up to five seconds for a lock
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    ASSERT_EQ(
        sqlite3_exec(db, ("DELETE FROM recordings WHERE entry_id = " + dropped).c_str(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    const HttpReply without = get(server.port(), "/board/game/" + dropped);
    EXPECT_EQ(without.status, 200);
    EXPECT_EQ(without.body.find("<img"), std::string::npos);
    EXPECT_EQ(without.body.find("og:image"), std::string::npos);
    EXPECT_NE(without.body.find("Its recording is no longer kept."), std::string::npos);
    // This picture was not asked for before the recording went, so there is neither a kept file
    // nor anything to draw it from.
    EXPECT_EQ(get(server.port(), "/board/game/" + dropped + ".png").status, 404);
    EXPECT_EQ(get(server.port(), "/board/game/999999").status, 404);

    // A removed entry's picture is no longer served, though still kept.
    const auto removed = test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --data " +
                                                 test_files::quoted(scratch / "data") + " --remove " + id + " 2>&1");
    ASSERT_EQ(removed.status, 0) << removed.output;
    // With the file still in place, the two answers below show that the entry itself is looked up
    // before its picture is served.
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(get(server.port(), "/board/game/" + id + ".png").status, 404);
    EXPECT_EQ(get(server.port(), "/board/game/" + id).status, 404);
}

}  // namespace
