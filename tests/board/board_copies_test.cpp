// A game on the board is its player's own: copies of an entry, however
// their keys differ, are refused as that entry's on both boards and both
// databases, while games of their own on the same deal are taken; a daily
// entry's game is sealed while its day's tickets live; tickets are bounded
// per hour by address and by player key; a ticket refused as too early is
// spent after a few refusals, and a recording whose keys alone outlast the
// time since its ticket is refused without a replay.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "board/play_print.h"
#include "board/server/limits.h"
#include "board/server/watching.h"
#include "board_fixture.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

ReplayFile reference_game(const std::string& name) {
    ReplayFile r;
    std::string error;
    EXPECT_TRUE(
        parse_replay(test_files::read_file(test_files::source_path("tests/replays/reference/" + name)), r, error))
        << error;
    return r;
}

struct Played {
    board::Verdict verdict;
    std::string trace;
    std::vector<board::RestingPlace> rests;
};

Played play(const ReplayFile& r) {
    Played p;
    p.verdict = board::verify_replay(r, {}, &p.trace, &p.rests);
    return p;
}

size_t first_difference(const std::vector<board::RestingPlace>& a, const std::vector<board::RestingPlace>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// A game that plays as original for its first `pieces` pieces, whose next
// piece comes to rest elsewhere, and that then plays on its own (another
// recorded player's keys from there on, or the original's without one key)
// to a game over at least `at_least` pieces long.
std::optional<ReplayFile> diverging(const ReplayFile& original, size_t pieces, size_t at_least) {
    const Played base = play(original);
    const ReplayFile other = reference_game("smart_91_013.replay");
    for (size_t i = 0; i < original.keys.size(); ++i) {
        ReplayFile spliced = original, dropped = original;
        const uint64_t from = original.keys[i].call_index;
        spliced.keys.clear();
        for (const ReplayKey& k : original.keys)
            if (k.call_index < from) spliced.keys.push_back(k);
        for (const ReplayKey& k : other.keys)
            if (k.call_index >= from) spliced.keys.push_back(k);
        dropped.keys.erase(dropped.keys.begin() + static_cast<std::ptrdiff_t>(i));
        for (const ReplayFile* candidate : {&spliced, &dropped}) {
            const Played p = play(*candidate);
            const size_t differs = first_difference(base.rests, p.rests);
            // Splicing later only moves the first difference later.
            if (candidate == &spliced && differs > pieces) return std::nullopt;
            if (differs == pieces && p.verdict.end == board::GameEnd::game_over && p.rests.size() >= at_least)
                return *candidate;
        }
    }
    return std::nullopt;
}

// A server on the backend the test is given, restartable on the same data
// with other options.
class Backend {
public:
    explicit Backend(const std::string& kind) {
        if (kind == "postgres") {
            cluster_ = std::make_unique<PostgresCluster>();
            EXPECT_TRUE(cluster_->ready());
            db_ = cluster_->database("board");
        }
    }
    std::vector<std::string> args(std::vector<std::string> extra) const {
        if (!db_.empty()) extra.insert(extra.end(), {"--db", db_});
        return extra;
    }

private:
    std::unique_ptr<PostgresCluster> cluster_;
    std::string db_;
};

std::string entry_id_of(const HttpReply& r) {
    const json j = r.body_json();
    return j.is_object() && j.contains("id") ? j["id"].get<std::string>() : "";
}

// ---------------------------------------------------------------- copies

// A copy a thief makes of a downloaded entry: what it changes, given the
// recording's trace, so that a change that changes nothing the game does
// can be passed over where the copy is meant to play differently.
struct Copy {
    const char* what;
    std::function<void(ReplayFile&, const std::string&)> change;
};

// The first key from `from` on (stepping by step) whose change by mutate
// makes the game play otherwise, to a game over still.
void change_first_that_plays_otherwise(ReplayFile& r, const std::string& trace, size_t from, int step,
                                       const std::function<void(ReplayFile&, size_t)>& mutate) {
    for (size_t i = from; i > 0 && i + 1 < r.keys.size(); i += static_cast<size_t>(step)) {
        ReplayFile changed = r;
        mutate(changed, i);
        const Played p = play(changed);
        if (p.trace != trace && p.verdict.end == board::GameEnd::game_over) {
            r = changed;
            return;
        }
    }
    ADD_FAILURE() << "no key changes the game";
}

const std::vector<Copy>& copies() {
    static const std::vector<Copy> list = {
        {"one key added near the end",
         [](ReplayFile& r, const std::string& trace) {
             change_first_that_plays_otherwise(r, trace, r.keys.size() - 3, -1, [](ReplayFile& c, size_t i) {
                 c.keys.insert(c.keys.begin() + static_cast<std::ptrdiff_t>(i), {c.keys[i].call_index, 200});
             });
         }},
        {"one key removed near the end",
         [](ReplayFile& r, const std::string& trace) {
             change_first_that_plays_otherwise(r, trace, r.keys.size() - 3, -1, [](ReplayFile& c, size_t i) {
                 c.keys.erase(c.keys.begin() + static_cast<std::ptrdiff_t>(i));
             });
         }},
        {"a key moved by one tick two thirds of the way in",
         [](ReplayFile& r, const std::string& trace) {
             change_first_that_plays_otherwise(r, trace, r.keys.size() * 2 / 3, 1, [](ReplayFile& c, size_t i) {
                 if (c.keys[i].call_index + 1 < c.keys[i + 1].call_index) ++c.keys[i].call_index;
             });
         }},
        // Where the piece rests does not change: the same game, whatever
        // the trace says.
        {"an Up and a Down added early in one piece's fall",
         [](ReplayFile& r, const std::string&) {
             size_t i = r.keys.size() / 10;
             while (r.keys[i].call_index + 3 >= r.keys[i + 1].call_index) ++i;
             const uint64_t at = r.keys[i].call_index;
             r.keys.insert(r.keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, {{at + 1, 200}, {at + 2, 208}});
         }},
        {"the game cut short a third before its end",
         [](ReplayFile& r, const std::string&) {
             r.keys.resize(r.keys.size() * 2 / 3);
             // Enter now and then, so that a level's banner goes on and the
             // game plays itself out to a game over.
             uint64_t call = r.keys.back().call_index;
             for (int i = 0; i < 400; ++i) r.keys.push_back({call += 50, 13});
         }},
    };
    return list;
}

class BoardCopies : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

// A real long game is posted; its recording (downloaded, where it can be)
// is changed as a thief would and posted on tickets that deal the same
// pieces: each copy is refused, naming the entry.
TEST_P(BoardCopies, ACopyOfAnEntryIsRefusedNamingItHoweverItsKeysDiffer) {
    const auto& [backend_kind, board_kind] = GetParam();
    ScratchDir scratch("board-copies");
    Backend backend(backend_kind);
    BoardServer server(scratch / "data", backend.args({"--play-time-scale", "0"}));
    const ReplayFile original = reference_game("smart_91_008.replay");
    const Played played = play(original);
    ASSERT_EQ(played.verdict.end, board::GameEnd::game_over);
    auto ticket = [&](int64_t calendar) {
        return signed_ticket(scratch / "data", calendar, original.adapter, board::now_ms(), board_kind);
    };

    const HttpReply posted = post(server.port(), "/api/games",
                                  game_body(ticket(original.calendar), "VICTIM", player_key(1), text_of(original)));
    ASSERT_EQ(posted.status, 201) << posted.body;
    const std::string id = entry_id_of(posted);
    ReplayFile stolen = original;
    const HttpReply download = get(server.port(), "/api/games/" + id + "/replay");
    if (board_kind == "all") {
        ASSERT_EQ(download.status, 200) << download.body;
        std::string error;
        ASSERT_TRUE(parse_replay(download.body, stolen, error)) << error;
    } else {
        // The day's game is sealed; a thief who had it another way fares no
        // better.
        EXPECT_EQ(download.status, 404) << download.body;
    }

    for (const Copy& c : copies()) {
        SCOPED_TRACE(c.what);
        ReplayFile copy = stolen;
        c.change(copy, played.trace);
        const Played p = play(copy);
        ASSERT_EQ(p.verdict.end, board::GameEnd::game_over) << "the copy is not a scored game";
        const HttpReply r =
            post(server.port(), "/api/games", game_body(ticket(copy.calendar), "THIEF", player_key(2), text_of(copy)));
        EXPECT_EQ(r.status, 409) << r.body;
        EXPECT_EQ(r.reason(), "already_posted") << r.body;
        EXPECT_NE(r.error().find("entry " + id + " at rank 1 of all time"), std::string::npos) << r.body;
        if (board_kind == "daily") {
            EXPECT_NE(r.error().find("rank 1 on the daily board of " + board::day_of(board::now_ms())),
                      std::string::npos)
                << r.body;
        }
    }
    EXPECT_EQ(whole_board(server.port()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardCopies,
                         ::testing::Combine(::testing::Values("sqlite", "postgres"), ::testing::Values("all", "daily")),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param); });

class BoardOwnGames : public ::testing::TestWithParam<std::string> {};

// Two games on the daily deal that play alike for nine pieces and then
// apart are both taken; so is a game that begins as an entry does for a
// few pieces and then plays on its own.
TEST_P(BoardOwnGames, GamesThatPlayOnTheirOwnAreTaken) {
    ScratchDir scratch("board-own");
    Backend backend(GetParam());
    BoardServer server(scratch / "data", backend.args({"--play-time-scale", "0"}));
    const ReplayFile first = reference_game("smart_91_008.replay");
    const auto tenth_apart = diverging(first, 9, 20);
    const auto few_alike = diverging(first, 5, 20);
    ASSERT_TRUE(tenth_apart && few_alike);
    auto post_on = [&](const ReplayFile& game, const std::string& board, int player) {
        return post(server.port(), "/api/games",
                    game_body(signed_ticket(scratch / "data", game.calendar, game.adapter, board::now_ms(), board),
                              "PLAYER " + std::to_string(player), player_key(player), text_of(game)));
    };
    const HttpReply a = post_on(first, "daily", 1), b = post_on(*tenth_apart, "daily", 2);
    EXPECT_EQ(a.status, 201) << a.body;
    EXPECT_EQ(b.status, 201) << b.body;
    EXPECT_EQ(whole_board(server.port(), "daily/" + board::day_of(board::now_ms())).size(), 2u);
    const HttpReply c = post_on(*few_alike, "all", 3);
    EXPECT_EQ(c.status, 201) << c.body;
    EXPECT_EQ(whole_board(server.port()).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardOwnGames, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// The rule on made resting places: every pair of games whose first half and
// more of the shorter one's pieces rest alike is the same game; none that
// share less than three tenths of it is.
TEST(BoardPlayPrints, TheSharedStartDecidesAsTheRuleSays) {
    auto rests = [](size_t n, int salt) {
        std::vector<board::RestingPlace> r(n);
        for (size_t i = 0; i < n; ++i)
            r[i] = {static_cast<int16_t>(1 + i % 7), static_cast<int16_t>(i % 11 + salt), static_cast<int16_t>(i % 5),
                    0x33};
        return r;
    };
    for (size_t n_a : {4u, 9u, 20u, 57u, 430u, 2100u})
        for (size_t n_b : {4u, 13u, 40u, 430u, 5000u})
            for (size_t shared = 0; shared <= std::min(n_a, n_b); shared += 1 + std::min(n_a, n_b) / 40) {
                auto a = rests(n_a, 0), b = rests(n_b, 100);
                std::copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shared), b.begin());
                const size_t shorter = std::min(n_a, n_b);
                const bool same = board::same_play(board::play_print(7, a), board::play_print(7, b));
                SCOPED_TRACE(std::to_string(n_a) + " and " + std::to_string(n_b) + " pieces sharing " +
                             std::to_string(shared));
                if (2 * shared > shorter && shared >= 4) {
                    EXPECT_TRUE(same);
                }
                if (10 * shared < 3 * shorter || shared < 4) {
                    EXPECT_FALSE(same);
                }
                // Another deal's pieces in the same places are another game.
                EXPECT_FALSE(board::same_play(board::play_print(7, a), board::play_print(8, a)));
            }
    // However long the game, its print is bounded.
    EXPECT_LE(board::play_print(1, rests(100000, 0)).checkpoints(), board::play_checkpoints);
}

// An entry's hashes are those that servers kept when every place of the
// earlier series (each about 1.25 times the one before) was a checkpoint,
// at every other place: an entry stored then is found by them now.
TEST(BoardPlayPrints, TheHashesAreThoseOfTheEarlierSeriesAtEveryOtherPlace) {
    const board::PlayPrint print = board_test::made_print(5, 400, 400, 0);
    ASSERT_EQ(print.checkpoints(), 11);
    EXPECT_EQ(board::play_checkpoint(1), 6);
    EXPECT_EQ(print.prefix[1], -8929404549446312979);  // the earlier series' third place
    EXPECT_EQ(board::play_checkpoint(10), 364);
    EXPECT_EQ(print.prefix[10], 4385929676670712029);  // its 21st
}

// ---------------------------------------------------------------- sealing

class BoardSealing : public ::testing::TestWithParam<std::string> {};

// A daily entry's recording is refused, and no watch link shown, until
// every ticket of its day has expired; then both are there. An all-time
// entry's are there at once.
TEST_P(BoardSealing, ADailyGameCanBeWatchedOnlyOnceItsDaysTicketsHaveExpired) {
    ScratchDir scratch("board-sealed");
    Backend backend(GetParam());
    fs::create_directories(scratch / "site");
    test_files::write_file(scratch / "site/index.html", "the page");
    std::string daily_id, all_id;
    const std::string today = board::day_of(board::now_ms());
    const int64_t opens_ms = board::watchable_from_ms(today);
    // The moment of opening is the day's end, a ticket's life and the skew
    // allowed between servers later.
    EXPECT_EQ(opens_ms, (*board::day_start_seconds(today) + 86400) * 1000 + board::ticket_lifetime_ms +
                            board::ticket_clock_skew_ms);
    auto link = [](const std::string& id) { return "/?replay=/api/games/" + id + "/replay"; };
    {
        BoardServer server(scratch / "data",
                           backend.args({"--play-time-scale", "0", "--web", (scratch / "site").string()}));
        PlayedGames played;
        const TicketGot d = take_ticket(server.port(), "daily"), a = take_ticket(server.port(), "all");
        const HttpReply pd =
            post(server.port(), "/api/games",
                 game_body(d.text, "DAILY", player_key(1), text_of(game_unlike(d.calendar, 5, played))));
        const HttpReply pa =
            post(server.port(), "/api/games",
                 game_body(a.text, "ALLTIME", player_key(2), text_of(game_unlike(a.calendar, 6, played))));
        ASSERT_EQ(pd.status, 201) << pd.body;
        ASSERT_EQ(pa.status, 201) << pa.body;
        daily_id = entry_id_of(pd);
        all_id = entry_id_of(pa);
    }
    const int64_t to_opening_s = (opens_ms - board::now_ms()) / 1000;
    struct Moment {
        const char* what;
        int64_t offset_s;
        bool open;
    };
    for (const Moment& m : {Moment{"now", 0, false}, Moment{"a minute before it opens", to_opening_s - 60, false},
                            Moment{"a minute after it opens", to_opening_s + 60, true}}) {
        SCOPED_TRACE(m.what);
        BoardServer server(scratch / "data", backend.args({"--web", (scratch / "site").string(), "--clock-offset",
                                                           std::to_string(m.offset_s)}));
        const HttpReply replay = get(server.port(), "/api/games/" + daily_id + "/replay");
        const std::string all_page = get(server.port(), "/board").body;
        const std::string day_page = get(server.port(), "/board/daily/" + today).body;
        EXPECT_EQ(get(server.port(), "/api/games/" + all_id + "/replay").status, 200);
        EXPECT_NE(all_page.find(link(all_id)), std::string::npos);
        if (m.open) {
            EXPECT_EQ(replay.status, 200) << replay.body;
            EXPECT_NE(all_page.find(link(daily_id)), std::string::npos);
            EXPECT_NE(day_page.find(link(daily_id)), std::string::npos);
        } else {
            EXPECT_EQ(replay.status, 404) << replay.body;
            EXPECT_EQ(replay.reason(), "not_found");
            EXPECT_NE(replay.error().find("can be watched from " + board::iso8601(opens_ms)), std::string::npos)
                << replay.body;
            EXPECT_EQ(all_page.find(link(daily_id)), std::string::npos);
            EXPECT_EQ(day_page.find(link(daily_id)), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardSealing, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- tickets

// The server's clock put at the middle of an hour, so that a test's tickets
// fall in one hour's count.
std::string mid_hour_offset() {
    const int64_t into_hour_s = board::now_ms() / 1000 % 3600;
    return std::to_string(1800 - into_hour_s);
}

HttpReply ticket_from(int port, const std::string& client, const std::string& key) {
    json body = {{"board", "all"}};
    if (!key.empty()) body["player_key"] = key;
    return http(port, "POST", "/api/tickets", body.dump(), std::chrono::seconds(20),
                "X-Forwarded-For: " + client + "\r\n");
}

void expect_hourly_refusal(const HttpReply& r, const std::string& who) {
    EXPECT_EQ(r.status, 429) << r.body;
    EXPECT_EQ(r.reason(), "too_many_requests") << r.body;
    EXPECT_NE(r.error().find("too many tickets from your " + who), std::string::npos) << r.body;
    const std::string wait = r.header("Retry-After");
    ASSERT_FALSE(wait.empty());
    // Till the next hour: about half of one, as the server's clock stands.
    EXPECT_GT(std::stoi(wait), 1500);
    EXPECT_LE(std::stoi(wait), 1800);
    EXPECT_EQ(r.body_json()["retry_after"], std::stoi(wait));
}

class BoardTicketHunting : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardTicketHunting, TicketsPastTheHourlyBoundOfAnAddressOrAPlayerKeyAreRefused) {
    ScratchDir scratch("board-hunt");
    Backend backend(GetParam());
    BoardServer server(scratch / "data", backend.args({"--tickets-per-hour", "5", "--proxy", "127.0.0.1",
                                                       "--clock-offset", mid_hour_offset()}));
    // One address, with no player key or a new one each time.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ticket_from(server.port(), "203.0.113.1", i % 2 ? player_key(i) : "").status, 201);
    expect_hourly_refusal(ticket_from(server.port(), "203.0.113.1", player_key(99)), "address");
    // One player key from addresses of its own.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ticket_from(server.port(), "198.51.100." + std::to_string(i), player_key(7)).status, 201);
    expect_hourly_refusal(ticket_from(server.port(), "198.51.100.200", player_key(7)), "player key");
    // Others are served as before.
    EXPECT_EQ(ticket_from(server.port(), "192.0.2.1", player_key(8)).status, 201);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardTicketHunting, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(BoardPostgres, TicketsAreCountedAcrossServersOnOneDatabase) {
    ScratchDir scratch("board-hunt-two");
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.ready());
    const std::vector<std::string> args = {"--db", cluster.database("board"), "--tickets-per-hour",
                                           "5",    "--clock-offset",          mid_hour_offset()};
    BoardServer one(scratch / "one", args), two(scratch / "two", args);
    for (int i = 0; i < 5; ++i) {
        const HttpReply r = post(i % 2 ? two.port() : one.port(), "/api/tickets", {{"board", "daily"}});
        EXPECT_EQ(r.status, 201) << r.body;
    }
    expect_hourly_refusal(http(one.port(), "POST", "/api/tickets", R"({"board": "daily"})"), "address");
    expect_hourly_refusal(http(two.port(), "POST", "/api/tickets", R"({"board": "all"})"), "address");
}

// ---------------------------------------------------------------- too early

class BoardTooEarly : public ::testing::TestWithParam<std::string> {};

// A ticket whose game comes too early is kept five times and spent by the
// sixth refusal; a recording whose keys alone take longer than the time
// since its ticket is refused before any replay.
TEST_P(BoardTooEarly, ATicketRefusedTooEarlySixTimesIsSpentAndLateKeysAreRefusedUnplayed) {
    ScratchDir scratch("board-early-count");
    Backend backend(GetParam());
    std::string five_body, six_body, late_body, escaped_body;
    {
        BoardServer strict(scratch / "data", backend.args({}));
        PlayedGames played;
        const TicketGot five = take_ticket(strict.port()), six = take_ticket(strict.port()),
                        late = take_ticket(strict.port());
        five_body = game_body(five.text, "FIVE", player_key(1), text_of(game_unlike(five.calendar, 1, played))).dump();
        six_body = game_body(six.text, "SIX", player_key(2), text_of(game_unlike(six.calendar, 2, played))).dump();
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            if (i <= 5) {
                const HttpReply r = http(strict.port(), "POST", "/api/games", five_body);
                EXPECT_EQ(r.reason(), "too_early") << r.body;
                EXPECT_EQ(r.error().find("spent"), std::string::npos) << r.body;
            }
            const HttpReply r = http(strict.port(), "POST", "/api/games", six_body);
            EXPECT_EQ(r.status, 422) << r.body;
            EXPECT_EQ(r.reason(), "too_early") << r.body;
            EXPECT_EQ(r.error().find("now spent") != std::string::npos, i == 6) << r.body;
        }

        // A game left with Esc at its start, which a replay refuses as not
        // scored and spends its ticket on, with a key long after: refused
        // at once, its ticket kept, so it was never replayed.
        ReplayFile escaped = made_game(late.calendar, 3);
        escaped.keys.resize(1);
        escaped.keys.push_back({escaped.keys[0].call_index + 1, 27});
        escaped_body = game_body(late.text, "LATE", player_key(3), text_of(escaped)).dump();
        escaped.keys.push_back({10'000'000, 13});
        late_body = game_body(late.text, "LATE", player_key(3), text_of(escaped)).dump();
        const HttpReply r = http(strict.port(), "POST", "/api/games", late_body);
        EXPECT_EQ(r.reason(), "too_early") << r.body;
        EXPECT_NE(r.error().find("its keys alone take at least"), std::string::npos) << r.body;
        const HttpReply replayed = http(strict.port(), "POST", "/api/games", escaped_body);
        EXPECT_EQ(replayed.reason(), "not_scored") << replayed.body;
        EXPECT_EQ(http(strict.port(), "POST", "/api/games", escaped_body).reason(), "ticket_used");
    }
    BoardServer relaxed(scratch / "data", backend.args({"--play-time-scale", "0"}));
    const HttpReply kept = http(relaxed.port(), "POST", "/api/games", five_body);
    EXPECT_EQ(kept.status, 201) << "five refusals keep the ticket: " << kept.body;
    const HttpReply spent = http(relaxed.port(), "POST", "/api/games", six_body);
    EXPECT_EQ(spent.status, 409) << spent.body;
    EXPECT_EQ(spent.reason(), "ticket_used") << spent.body;
}

// What a recording's keys alone take is never more than its game lasts:
// every recorded game of the tests, by people or by the heuristic player,
// arrives in time.
TEST(BoardTooEarly, NoRecordedGameLastsLessThanItsKeysAloneTake) {
    int games = 0;
    for (const char* dir : {"tests/replays", "tests/replays/reference"})
        for (const auto& e : fs::directory_iterator(test_files::source_path(dir))) {
            if (e.path().extension() != ".replay") continue;
            ReplayFile r;
            std::string error;
            ASSERT_TRUE(parse_replay(test_files::read_file(e.path()), r, error)) << e.path() << error;
            const board::Verdict v = board::verify_replay(r);
            EXPECT_LE(board::least_played_ms(r), v.played_ms) << e.path();
            ++games;
        }
    EXPECT_GT(games, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardTooEarly, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
