// The real tovlak-board over HTTP: a game recorded headless is accepted,
// ranked and downloaded to the same trace; claimed figures are ignored;
// bad submissions are refused with their status and message while the
// server serves others; the operator's removal; the pages.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "board_fixture.h"
#include "processes.h"
#include "program/replay.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

// One game as the program itself recorded it. The trace and the score come from replaying the
// file, so they are the yardstick for what the server stores and returns.
struct Recorded {
    std::string replay;  // the file the game wrote
    std::string trace;   // its replay's trace
    int32_t score = 0;
};

// Replays a recording with the game's own program and returns what it prints. Two recordings with
// equal traces played the same game, even if their bytes differ.
std::string replay_trace(const fs::path& file) {
    return test_files::output_of(std::string(TOVLAK_BINARY) + " --replay " + test_files::quoted(file) + " --headless --trace");
}

int32_t score_of_trace(const std::string& trace) {
    for (const auto& line : test_files::lines_of(trace)) {
        int result = 0, score = 0, level = 0;
        // Only the game's end line fills three figures, so other lines of the trace are passed
        // over. Without such a line the answer is -1, which the check for a positive score in
        // record_headless catches.
        if (std::sscanf(line.c_str(), "end result %d score %d level %d", &result, &score, &level) == 3) return score;
    }
    return -1;
}

// A real game: the program run headless on the ticket's calendar second,
// keys typed as a player would, the game written by --record.
Recorded record_headless(const ScratchDir& scratch, int64_t calendar) {
    // The script is fixed, so between calls only the calendar second changes the game. The
    // recording and the score file go to the scratch folder too, so a run leaves nothing in the
    // player's own files.
    test_files::write_file(scratch / "keys", "100 Enter\n1200 Up\n1900 Up\n2600 Space\n3300 Left\n5200 Down\n"
                                             "6100 Space\n7000 Left\n9000 Up\n9600 Left\n");
    // The game is over long before the run ends, in the attract cycle.
    const auto run = test_files::run_command(std::string(TOVLAK_BINARY) + " --headless --until 300000 --calendar " +
                                             std::to_string(calendar) + " --keys " + test_files::quoted(scratch / "keys") + " --record " +
                                             test_files::quoted(scratch / "game.replay") + " --scores " +
                                             test_files::quoted(scratch / "TOVLAK.SCR") + " 2>&1");
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function has one to return. The program's output is shown when the run fails.
    EXPECT_EQ(run.status, 0) << run.output;
    Recorded r;
    r.replay = test_files::read_file(scratch / "game.replay");
    r.trace = replay_trace(scratch / "game.replay");
    r.score = score_of_trace(r.trace);
    EXPECT_GT(r.score, 0) << r.trace;
    return r;
}

TEST(BoardServer, ARealGameIsAcceptedRankedAndItsDownloadReplaysToTheSameTrace) {
    ScratchDir scratch("board-real");
    BoardServer server(scratch / "data", {"--play-time-scale", "0"});
    const TicketGot ticket = take_ticket(server.port());
    ASSERT_EQ(ticket.status, 201);
    const Recorded game = record_headless(scratch, ticket.calendar);

    const HttpReply posted = post(server.port(), "/api/games", game_body(ticket.text, "ALICE", player_key(1), game.replay));
    ASSERT_EQ(posted.status, 201) << posted.body;
    const json answer = posted.body_json();
    EXPECT_EQ(answer["score"], game.score);
    EXPECT_EQ(answer["ranks"]["all"], 1);
    EXPECT_FALSE(answer["ranks"].contains("daily"));
    EXPECT_EQ(answer["entries"], json({{"all", 1}}));
    const std::string id = answer["id"];

    const json board = get(server.port(), "/api/boards/all").body_json();
    ASSERT_EQ(board["entries"].size(), 1u);
    const json& entry = board["entries"][0];
    EXPECT_EQ(entry["rank"], 1);
    EXPECT_EQ(entry["name"], "ALICE");
    EXPECT_EQ(entry["score"], game.score);
    EXPECT_EQ(entry["id"], id);
    EXPECT_EQ(entry["level"], answer["level"]);
    EXPECT_EQ(entry["columns"], answer["columns"]);
    EXPECT_EQ(entry["date"].get<std::string>().size(), 20u);
    // The entry alone, as a window watching it names it.
    const HttpReply alone = get(server.port(), "/api/games/" + id);
    ASSERT_EQ(alone.status, 200) << alone.body;
    const json one = alone.body_json();
    for (const char* field : {"id", "name", "score", "level", "columns", "date"}) EXPECT_EQ(one[field], entry[field]) << field;
    EXPECT_EQ(one["rank"], 1);
    EXPECT_EQ(one["entries"], 1);
    EXPECT_FALSE(one.contains("day"));
    EXPECT_EQ(get(server.port(), "/api/games/" + id + "0").status, 404);

    const HttpReply download = get(server.port(), "/api/games/" + id + "/replay");
    ASSERT_EQ(download.status, 200);
    test_files::write_file(scratch / "downloaded.replay", download.body);
    EXPECT_EQ(replay_trace(scratch / "downloaded.replay"), game.trace);

    // The same recording again, on a ticket of its own for the same second.
    const HttpReply again =
        post(server.port(), "/api/games",
             game_body(signed_ticket(scratch / "data", ticket.calendar), "ALICE", player_key(1), game.replay));
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(again.reason(), "already_posted") << again.body;
    // Copies that differ only in what changes nothing the game does are the
    // same game too.
    ReplayFile original;
    std::string error;
    ASSERT_TRUE(parse_replay(game.replay, original, error)) << error;
    ASSERT_GE(original.keys.size(), 3u);
    struct Copy {
        const char* what;
        std::function<void(ReplayFile&)> change;
    };
    const Copy copies[] = {
        {"another best score in its status bar", [](ReplayFile& r) { r.high_score += 1000; }},
        {"a key after its end", [](ReplayFile& r) { r.keys.push_back({100'000'000'000'000ull, 32}); }},
        {"Enter in play", [](ReplayFile& r) { r.keys.insert(r.keys.begin() + 2, {r.keys[1].call_index, 13}); }},
        // The pieces come in the order of the second modulo 2048.
        {"a second that gives the same pieces", [](ReplayFile& r) { r.calendar += 2048; }},
    };
    for (const Copy& c : copies) {
        ReplayFile copy = original;
        c.change(copy);
        const std::string text = text_of(copy);
        ASSERT_NE(text, game.replay) << c.what;
        const HttpReply reply =
            post(server.port(), "/api/games",
                 game_body(signed_ticket(scratch / "data", copy.calendar), "ALICE", player_key(1), text));
        EXPECT_EQ(reply.status, 409) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.reason(), "already_posted") << c.what;
    }

    // The page lists it, linking the game's page that plays it.
    const HttpReply page = get(server.port(), "/board");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("ALICE"), std::string::npos);
    EXPECT_NE(page.body.find(std::to_string(game.score)), std::string::npos);
}

TEST(BoardServer, ADailyGameEntersBothBoards) {
    ScratchDir scratch("board-daily");
    BoardServer server(scratch / "data", {"--play-time-scale", "0", "--web", scratch.path().string()});
    const TicketGot first = take_ticket(server.port(), "daily"), second = take_ticket(server.port(), "daily");
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(first.calendar, second.calendar) << "the day's second is everyone's";
    const HttpReply posted = post(server.port(), "/api/games",
                                  game_body(first.text, "DAILY", player_key(1), text_of(made_game(first.calendar, 5))));
    ASSERT_EQ(posted.status, 201) << posted.body;
    EXPECT_EQ(posted.body_json()["ranks"]["daily"], 1);
    EXPECT_EQ(posted.body_json()["entries"], json({{"all", 1}, {"daily", 1}}));
    const std::string today = board::day_of(board::now_ms());
    const json daily = get(server.port(), "/api/boards/daily/" + today).body_json();
    ASSERT_EQ(daily["entries"].size(), 1u);
    EXPECT_EQ(daily["entries"][0]["name"], "DAILY");
    EXPECT_EQ(whole_board(server.port()).size(), 1u);
    const std::string page = get(server.port(), "/board").body;
    EXPECT_NE(page.find("Today, " + today), std::string::npos);
    // Its game is sealed while the day's tickets live.
    EXPECT_EQ(page.find("/?replay=/api/games/" + posted.body_json()["id"].get<std::string>() + "/replay"),
              std::string::npos);
    EXPECT_EQ(get(server.port(), "/board/daily/" + today).status, 200);
}

// The answer to a game says where it stands on each board it entered and
// how many entries that board then holds, from either database: the
// all-time board's games, then the day's.
class BoardAnswer : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardAnswer, TellsEachBoardsRankAndSize) {
    ScratchDir scratch("board-answer");
    std::unique_ptr<PostgresCluster> cluster;
    std::vector<std::string> args = {"--play-time-scale", "0"};
    if (GetParam() == "postgres") {
        cluster = std::make_unique<PostgresCluster>();
        ASSERT_TRUE(cluster->ready());
        args.insert(args.end(), {"--db", cluster->database("board")});
    }
    BoardServer server(scratch / "data", args);
    // Where the entry stands on a board as read back.
    auto place_on = [&](const std::string& board, const std::string& id) {
        const auto entries = whole_board(server.port(), board);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]["id"] == id) return static_cast<int64_t>(i + 1);
        return int64_t{0};
    };
    const std::string daily = "daily/" + board::day_of(board::now_ms());
    PlayedGames played;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const bool is_daily = n > 3;
        const TicketGot t = take_ticket(server.port(), is_daily ? "daily" : "all");
        const HttpReply r = post(server.port(), "/api/games",
                                 game_body(t.text, "PLAYER " + std::to_string(n), player_key(n),
                                           text_of(game_unlike(t.calendar, static_cast<uint32_t>(n * 7), played))));
        ASSERT_EQ(r.status, 201) << r.body;
        const json answer = r.body_json();
        const std::string id = answer["id"];
        json ranks = {{"all", place_on("all", id)}}, sizes = {{"all", n}};
        if (is_daily) {
            ranks["daily"] = place_on(daily, id);
            sizes["daily"] = n - 3;
        }
        EXPECT_EQ(answer["ranks"], ranks) << r.body;
        EXPECT_EQ(answer["entries"], sizes) << r.body;
    }
}

// The parameter itself is used as the test's name, so a new backend has to be spelt in letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Backends, BoardAnswer, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(BoardServer, AGameWithAKeyChangedGetsTheServersScoreNotTheOneClaimed) {
    ScratchDir scratch("board-claim");
    BoardServer server(scratch / "data", {"--play-time-scale", "0"});
    // A long recorded game, on a ticket for its own second.
    ReplayFile changed;
    std::string error;
    ASSERT_TRUE(parse_replay(test_files::read_file(test_files::source_path("tests/replays/reference/smart_91_008.replay")), changed, error));
    const board::Verdict original = board::verify_replay(changed);
    ASSERT_EQ(original.end, board::GameEnd::game_over);
    // The server never gave out a ticket for this old recording, so one is signed here with the
    // secret in the server's data folder, for the recording's own second and adapter.
    const std::string ticket = signed_ticket(scratch / "data", changed.calendar, changed.adapter);
    // The first key whose change changes the game's score.
    board::Verdict v;
    bool found = false;
    // Tries four other codes at each key in turn and replays the game after each change. A change
    // counts only if the game still ends in a game over, since other endings are not scored, and
    // if the score differs from the original one.
    for (size_t i = 0; i < changed.keys.size() && !found; ++i) {
        const int16_t was = changed.keys[i].code;
        for (int16_t code : {200, 208, 32, 203}) {
            if (code == was) continue;
            changed.keys[i].code = code;
            v = board::verify_replay(changed);
            found = v.end == board::GameEnd::game_over && v.score != original.score;
            if (found) break;
        }
        // The key goes back to what it was before the next one is tried, so the recording that is
        // posted differs from the original in exactly one key.
        if (!found) changed.keys[i].code = was;
    }
    // Without a find, v would hold the verdict of the last failed try, and the comparisons below
    // would mean nothing.
    ASSERT_TRUE(found);

    json body = game_body(ticket, "BOB", player_key(2), text_of(changed));
    // The claims are added to an otherwise valid body: the score the game had before the change,
    // and a made-up level and column count. The server has to accept the post and go by its own
    // replay.
    body["score"] = original.score;
    body["level"] = 9;
    body["columns"] = 99;
    const HttpReply posted = post(server.port(), "/api/games", body);
    ASSERT_EQ(posted.status, 201) << posted.body;
    EXPECT_EQ(posted.body_json()["score"], v.score);
    EXPECT_EQ(posted.body_json()["level"], v.level);
    EXPECT_EQ(posted.body_json()["columns"], v.columns);
    // The board is read as well as the answer, so a claimed figure that was stored but not
    // reported would show.
    EXPECT_EQ(get(server.port(), "/api/boards/all").body_json()["entries"][0]["score"], v.score);
}

// The server answers others while a bad submission is under way.
class Bystander {
public:
    // Asks for two pages in turn until told to stop. The lock covers only the look at stop_ and
    // the wait: it is released during the requests, so finish() can set the flag while one is
    // under way.
    explicit Bystander(int port) : thread_([this, port] {
          std::unique_lock lock(mutex_);
          while (!stop_) {
              lock.unlock();
              // A round counts as served only if both pages answer 200, and as one failure
              // otherwise. A failed first request skips the second.
              const bool ok = get(port, "/api/boards/all").status == 200 && get(port, "/board").status == 200;
              (ok ? served_ : failed_)++;
              lock.lock();
              // Pauses 20 ms between rounds, so the bystander does not take up the server by
              // itself. The predicate ends the pause as soon as stop_ is set.
              wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; });
          }
      }) {}
    // Covers a test that leaves early through an ASSERT: destroying a thread that is still
    // joinable would end the whole program.
    ~Bystander() { finish(); }
    // May be called twice, as the test calls it and the destructor does again: the second time the
    // thread is no longer joinable. The flag is set under the lock so that the wake-up cannot fall
    // between the thread's look at it and its wait.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    int served() const { return served_; }
    int failed() const { return failed_; }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    // Atomic because served() and failed() may read them while the thread still counts. The test
    // calls finish() first, so that the figures are final.
    std::atomic<int> served_{0}, failed_{0};
    // Last on purpose: members are made in the order they are declared, and the thread uses the
    // mutex, the condition and the flag as soon as it starts.
    std::thread thread_;
};

// A request that sends its body slowly, a byte at a time, or claims a
// huge body and sends its start.
HttpReply raw_request(int port, const std::string& head, const std::string& body, std::chrono::milliseconds per_byte,
                      bool* dropped, std::chrono::milliseconds within) {
    // One deadline for sending and reading together, so a server that never answers cannot hold
    // the test longer than this.
    const auto deadline = Clock::now() + within;
    const int fd = connect_to(port);
    // With no connection the reply is empty and dropped is left as the caller set it.
    if (fd < 0) return {};
    bool closed = false;
    send_all(fd, head, deadline);
    if (per_byte.count() == 0) {
        // The result is not looked at: a server may refuse on the length alone and close before it
        // has taken the body, and its answer is still worth reading.
        send_all(fd, body, deadline);
    } else {
        for (char c : body) {
            if (!send_all(fd, std::string(1, c), deadline)) {
                closed = true;
                break;
            }
            // The pace of a client that sends a byte at a time; a close
            // of the server's ends the wait at once.
            pollfd p{fd, POLLIN, 0};
            // The socket turns readable both when an answer arrives and when the server closes,
            // and in either case there is no point in sending more. Otherwise the call simply
            // waits for the pace of one byte.
            if (poll(&p, 1, static_cast<int>(per_byte.count())) > 0) {
                closed = true;
                break;
            }
        }
    }
    // Reads on even after a close was seen, since an answer sent before it may still be waiting in
    // the socket.
    const std::string in = read_to_end(fd, deadline, &closed);
    close(fd);
    // Counts as dropped only if the close came before the test's own deadline. Running out of time
    // here would otherwise look like the server hanging up.
    if (dropped) *dropped = closed && Clock::now() < deadline;
    return parse_reply(in);
}

// A post whose replay is held where it runs: each process the server's
// workers start from now on is stopped as soon as it is seen (the ids
// given after the newest are watched), until the post is answered; the
// verifier's clock runs on.
HttpReply post_with_replay_held(int port, pid_t server, const json& body) {
    const std::vector<pid_t> supervisors = children_of(server);
    const pid_t newest = std::stoi(test_files::read_file("/proc/sys/kernel/ns_last_pid"));
    std::atomic<bool> answered{false};
    HttpReply reply;
    std::jthread poster([&] {
        reply = post(port, "/api/games", body);
        answered = true;
    });
    for (pid_t worker : supervisors)
        for (pid_t w : children_of(worker)) kill(w, SIGSTOP);
    std::set<pid_t> stopped;
    while (!answered)
        for (pid_t pid = newest + 1; pid <= newest + 64; ++pid)
            if (!stopped.count(pid) &&
                std::find(supervisors.begin(), supervisors.end(), parent_of(pid)) != supervisors.end()) {
                kill(pid, SIGSTOP);
                stopped.insert(pid);
            }
    poster.join();
    return reply;
}

// One bad request and the answer it must get. Status and reason are compared whole, the message
// only in part, so its wording can change around that part.
struct BadCase {
    std::string what;
    // A function and not a ready reply: the request goes out when the loop reaches the case, with
    // the bystander already asking for pages.
    std::function<HttpReply()> send;
    int status;
    std::string reason;
    std::string message;  // a part of the error message
};

TEST(BoardServer, BadSubmissionsAreRefusedWithTheirStatusAndNothingIsStored) {
    ScratchDir scratch("board-bad");
    fs::create_directories(scratch / "site");
    test_files::write_file(scratch / "site/index.html", "the page");
    BoardServer server(scratch / "data", {"--web", (scratch / "site").string(), "--request-timeout", "1500",
                                          "--worker-cpu", "1", "--worker-wall", "2", "--rate", "100000", "--burst", "100000"});
    const int port = server.port();
    const std::string secret_text = test_files::read_file(scratch / "data/secret");
    ASSERT_EQ(secret_text.size(), 65u);

    const TicketGot a = take_ticket(port), b = take_ticket(port), c = take_ticket(port), spent = take_ticket(port);
    const std::string good = text_of(made_game(a.calendar, 1));
    auto submit = [port](const std::string& ticket, const std::string& name, const std::string& replay) {
        return post(port, "/api/games", game_body(ticket, name, player_key(1), replay));
    };
    ReplayFile escaped = made_game(c.calendar, 2);
    escaped.keys.insert(escaped.keys.begin() + 3, {escaped.keys[2].call_index + 1, 27});
    // Its recording ends there, as the game writes it: keys after it would
    // take longer than the time since its ticket.
    escaped.keys.resize(4);
    ASSERT_EQ(board::verify_replay(escaped).end, board::GameEnd::escaped);
    ReplayFile spent_game = made_game(spent.calendar, 3);
    spent_game.keys.insert(spent_game.keys.begin() + 1, {spent_game.keys[0].call_index + 1, 27});
    spent_game.keys.resize(2);
    // A ticket spent by a game left with Esc.
    ASSERT_EQ(submit(spent.text, "ESCAPER", text_of(spent_game)).status, 422);

    std::string forged = a.text;
    forged.replace(forged.find("." + std::to_string(a.calendar) + "."), std::to_string(a.calendar).size() + 2,
                   "." + std::to_string(a.calendar + 1) + ".");
    const std::string expired = signed_ticket(scratch / "data", a.calendar, "vga", board::now_ms() - 25 * 3600 * 1000);
    const std::string ahead = signed_ticket(scratch / "data", a.calendar, "vga", board::now_ms() + 30 * 1000);
    const std::string far_ahead = signed_ticket(scratch / "data", a.calendar, "vga", board::now_ms() + 6 * 60 * 1000);
    ReplayFile smart;
    std::string error;
    ASSERT_TRUE(parse_replay(test_files::read_file(test_files::source_path("tests/replays/reference/smart_77_000.replay")), smart, error));
    const std::string forever_ticket =
        signed_ticket(scratch / "data", smart.calendar, smart.adapter, board::now_ms() - 23 * 3600 * 1000);
    const std::string forever = forever_recording();
    std::string held_ticket;
    const std::string truncated = good.substr(0, good.rfind("key ") + 5);
    const std::string game_head = "POST /api/games HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";

    const std::vector<BadCase> cases = {
        {"junk", [&] { return http(port, "POST", "/api/games", "this is not JSON"); }, 400, "malformed", "JSON object"},
        {"JSON nested too deep", [&] { return http(port, "POST", "/api/games", std::string(5000, '[') + std::string(5000, ']')); }, 400, "malformed", "JSON object"},
        {"a replay of junk", [&] { return submit(a.text, "JUNK", "hello, board"); }, 400, "malformed", "recording is malformed"},
        {"a truncated recording", [&] { return submit(a.text, "CUT", truncated); }, 400, "malformed", "recording is malformed"},
        {"a recording over 1 MiB", [&] { return submit(a.text, "BIG", good + std::string(1 << 20, '#')); }, 413, "too_large", "larger than"},
        {"100 MB",
         [&] {
             return raw_request(port, game_head + "Content-Length: 100000000\r\n\r\n", std::string(65536, ' '),
                                std::chrono::milliseconds(0), nullptr, std::chrono::seconds(20));
         },
         413, "too_large", "larger than"},
        {"a forged ticket", [&] { return submit(forged, "FORGER", good); }, 400, "bad_ticket", "signature"},
        {"a ticket of junk", [&] { return submit("t1.not.a.ticket", "FORGER", good); }, 400, "bad_ticket", "not one of this server's"},
        {"an expired ticket", [&] { return submit(expired, "LATE", good); }, 400, "ticket_expired", "expired"},
        {"a used ticket", [&] { return submit(spent.text, "REUSER", text_of(made_game(spent.calendar, 4))); }, 409, "ticket_used", "already used"},
        {"another ticket's seed", [&] { return submit(b.text, "SWAPPER", good); }, 422, "ticket_mismatch", "calendar second"},
        {"another adapter than its ticket's", [&] {
             ReplayFile cga = made_game(a.calendar, 1);
             cga.adapter = "cga";
             return submit(a.text, "SWAPPER", text_of(cga));
         }, 422, "ticket_mismatch", "adapter"},
        // Another server on the same database may run a little fast: its
        // ticket goes on to the replay (and here arrives too early).
        {"a ticket dated 30 s ahead", [&] { return submit(ahead, "AHEAD", good); }, 422, "too_early", "arrived"},
        {"a ticket dated 6 minutes ahead", [&] { return submit(far_ahead, "AHEAD", good); }, 400, "bad_ticket", "future"},
        {"a demonstration game", [&] {
             ReplayFile demo = made_game(a.calendar, 1);
             demo.demo = true;
             return submit(a.text, "DEMO", text_of(demo));
         }, 422, "not_scored", "demonstration"},
        {"a game left with Esc", [&] { return submit(c.text, "QUITTER", text_of(escaped)); }, 422, "not_scored", "Esc"},
        {"a game posted faster than it can be played", [&] { return submit(b.text, "SPEEDY", text_of(made_game(b.calendar, 1))); }, 422, "too_early", "arrived"},
        {"a name with control bytes", [&] { return submit(a.text, "BELL\a\x1b[2J", good); }, 400, "malformed", "name"},
        {"a name of 200 bytes", [&] { return submit(a.text, std::string(200, 'N'), good); }, 400, "malformed", "longer than 39"},
        {"an empty name", [&] { return submit(a.text, "   ", good); }, 400, "malformed", "empty"},
        {"a short player key", [&] { return post(port, "/api/games", game_body(a.text, "SHORTKEY", "key", good)); }, 400, "malformed", "player key"},
        {"a missing field", [&] { return post(port, "/api/games", {{"ticket", a.text}, {"name", "X"}, {"replay", good}}); }, 400, "malformed", "player_key"},
        {"a replay built to run for ever", [&] { return submit(forever_ticket, "FOREVER", forever); }, 422, "not_scored", "limit"},
        // Stopped at the verifier's limit, it spent its ticket: it cannot
        // be posted again and again, each time costing a worker its limit.
        {"that replay again on its ticket", [&] { return submit(forever_ticket, "FOREVER", forever); }, 409, "ticket_used", "already used"},
        {"a replay held past the verifier's time limit", [&] {
             // Caught before it ends (a worker may finish first): on a fresh ticket each try.
             HttpReply r;
             for (int i = 0; i < 20 && r.error().find("time limit") == std::string::npos; ++i) {
                 held_ticket = signed_ticket(scratch / "data", smart.calendar, smart.adapter,
                                             board::now_ms() - 23 * 3600 * 1000);
                 r = post_with_replay_held(port, server.pid(), game_body(held_ticket, "HELD", player_key(1), forever));
             }
             return r;
         }, 422, "not_scored", "time limit"},
        {"that replay again on its ticket", [&] { return submit(held_ticket, "HELD", forever); }, 409, "ticket_used", "already used"},
        {"a path that climbs out of the web folder", [&] { return get(port, "/../data/secret"); }, 404, "not_found", "no such page"},
        {"a climb spelt with escapes", [&] { return get(port, "/%2e%2e/data/secret"); }, 404, "not_found", "no such page"},
        {"a climb with an escaped slash", [&] { return get(port, "/..%2fdata%2fsecret"); }, 404, "not_found", "no such page"},
        {"an unknown board day", [&] { return get(port, "/api/boards/daily/2024-02-30"); }, 400, "malformed", "YYYY-MM-DD"},
        {"a limit too large", [&] { return get(port, "/api/boards/all?limit=100000"); }, 400, "malformed", "limit"},
        {"no such game", [&] { return get(port, "/api/games/999999/replay"); }, 404, "not_found", "no recording"},
        {"a game id with a sign", [&] { return get(port, "/api/games/-1/replay"); }, 404, "not_found", "no such game"},
        {"a removal over HTTP", [&] { return http(port, "DELETE", "/api/games/1"); }, 405, "not_allowed", "takes"},
        {"a ticket for no board", [&] { return post(port, "/api/tickets", {{"board", "weekly"}}); }, 400, "malformed", "board"},
    };

    Bystander bystander(port);
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply r = c.send();
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.reason(), c.reason) << r.body;
        EXPECT_NE(r.error().find(c.message), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find(secret_text.substr(0, 64)), std::string::npos);
    }

    // A client that sends its request a byte at a time is dropped at the
    // deadline, long before its request is whole.
    bool dropped = false;
    const auto slow_start = Clock::now();
    const std::string slow_body = game_body(a.text, "SLOW", player_key(1), good).dump();
    raw_request(port, game_head + "Content-Length: " + std::to_string(slow_body.size()) + "\r\n\r\n", slow_body,
                std::chrono::milliseconds(100), &dropped, std::chrono::seconds(30));
    EXPECT_TRUE(dropped);
    EXPECT_LT(Clock::now() - slow_start, std::chrono::seconds(10));
    bystander.finish();
    EXPECT_GT(bystander.served(), 0);
    EXPECT_EQ(bystander.failed(), 0);

    EXPECT_TRUE(whole_board(port).empty()) << "a refused game was stored";
    EXPECT_EQ(server.log().find(secret_text.substr(0, 64)), std::string::npos) << "the log shows the secret";
    // The tickets that were refused before their game was replayed, or for
    // arriving too early, are still good.
    const HttpReply later = submit(a.text, "ALICE", good);
    EXPECT_EQ(later.status, 422) << later.body;
    EXPECT_EQ(later.reason(), "too_early") << later.body;
    EXPECT_NE(later.error().find("arrived"), std::string::npos);
}

// A game that arrives too early keeps its ticket: the same game, later (a
// server that does not wait for it here), is accepted.
TEST(BoardServer, AGameThatArrivesTooEarlyKeepsItsTicket) {
    ScratchDir scratch("board-early");
    std::string body;
    {
        BoardServer strict(scratch / "data");
        const TicketGot t = take_ticket(strict.port());
        body = game_body(t.text, "EARLY", player_key(1), text_of(made_game(t.calendar, 9))).dump();
        const HttpReply r = http(strict.port(), "POST", "/api/games", body);
        EXPECT_EQ(r.status, 422);
        EXPECT_EQ(r.reason(), "too_early") << r.body;
        EXPECT_NE(r.error().find("to play"), std::string::npos) << r.body;
    }
    BoardServer relaxed(scratch / "data", {"--play-time-scale", "0"});
    const HttpReply r = http(relaxed.port(), "POST", "/api/games", body);
    EXPECT_EQ(r.status, 201) << r.body;
}

TEST(BoardServer, NamesWithMarkupOrSqlAreKeptAsTextAndShownSafely) {
    ScratchDir scratch("board-names");
    BoardServer server(scratch / "data", {"--play-time-scale", "0"});
    const std::string markup = "<img src=x onerror=alert(1)>", sql = "x'); DROP TABLE entries;--";
    // n serves as player key and as the seed of the game, so the two posts come from different
    // players with different games.
    for (const auto& [n, name] : std::vector<std::pair<int, std::string>>{{1, markup}, {2, sql}}) {
        const TicketGot t = take_ticket(server.port());
        const HttpReply r = post(server.port(), "/api/games", game_body(t.text, name, player_key(n), text_of(made_game(t.calendar, n))));
        ASSERT_EQ(r.status, 201) << r.body;
    }
    const auto entries = whole_board(server.port());
    ASSERT_EQ(entries.size(), 2u);
    // A set, because the order on the board depends on the scores and this test is only about the
    // names coming back unchanged from the JSON.
    std::set<std::string> names;
    for (const auto& e : entries) names.insert(e["name"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{markup, sql}));
    const HttpReply page = get(server.port(), "/board");
    // The raw tag must be missing and its escaped form present: a page that left the name out
    // altogether would pass the first check alone.
    EXPECT_EQ(page.body.find("<img"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // A second barrier behind the escaping: with this policy the browser loads and runs nothing
    // that the page's policy does not name.
    EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
}

TEST(BoardServer, ANameBelongsToTheFirstPlayerKeyThatPostsIt) {
    ScratchDir scratch("board-claims");
    BoardServer server(scratch / "data", {"--play-time-scale", "0"});
    // Takes a new ticket for each post and a game by its seed, so neither a used ticket nor a
    // repeated game can be the reason for a 409.
    auto submit = [&](const std::string& name, int key, uint32_t seed) {
        const TicketGot t = take_ticket(server.port());
        return post(server.port(), "/api/games", game_body(t.text, name, player_key(key), text_of(made_game(t.calendar, seed))));
    };
    EXPECT_EQ(submit("Carol", 1, 1).status, 201);
    EXPECT_EQ(submit("Carol", 1, 2).status, 201) << "the name's own player posts again";
    // Another player, other capitals and spaces around the name: the claim is on the folded form,
    // so this is still the name of player 1.
    const HttpReply other = submit("  CAROL ", 2, 3);
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.reason(), "name_claimed") << other.body;
    EXPECT_NE(other.error().find("claimed"), std::string::npos);
    // The same key under a free name is accepted, so the refusal was about the name and not about
    // the player.
    EXPECT_EQ(submit("Dave", 2, 4).status, 201);
}

TEST(BoardServer, TooManyRequestsFromOneAddressAreRefusedWithATimeToWait) {
    ScratchDir scratch("board-rate");
    BoardServer server(scratch / "data", {"--rate", "1", "--burst", "5"});
    int refused = 0;
    HttpReply last;
    for (int i = 0; i < 10; ++i) {
        last = get(server.port(), "/api/boards/all");
        refused += last.status == 429;
    }
    // Ten requests against a burst of five should refuse five. Four are enough here, because at
    // one a second a request may come back while the loop runs.
    EXPECT_GE(refused, 4);
    EXPECT_EQ(last.status, 429);
    EXPECT_FALSE(last.header("Retry-After").empty());
    EXPECT_EQ(last.reason(), "too_many_requests") << last.body;
    EXPECT_NE(last.error().find("too many requests"), std::string::npos);
}

// Behind the reverse proxy it is told of, the limit is the client's the
// proxy names; without one, a client cannot dodge the limit by naming
// another address.
TEST(BoardServer, TheLimitPerAddressTakesTheClientOfATrustedProxyOnly) {
    ScratchDir scratch("board-proxy");
    // Sends six reads and counts those answered with 200. The header lists two addresses: a proxy
    // appends the one it saw to what the client sent, so only the last is the proxy's own word and
    // the first could be made up.
    auto reads = [](int port, const std::string& client) {
        int served = 0;
        for (int i = 0; i < 6; ++i)
            served += http(port, "GET", "/api/boards/all", "", std::chrono::seconds(20),
                           "X-Forwarded-For: 198.51.100.9, " + client + "\r\n").status == 200;
        return served;
    };
    {
        BoardServer behind(scratch / "behind", {"--rate", "0.1", "--burst", "3", "--proxy", "127.0.0.1"});
        // At 0.1 a second one request comes back every ten seconds, so of six only the burst of
        // three is served.
        EXPECT_EQ(reads(behind.port(), "203.0.113.5"), 3);
        EXPECT_EQ(reads(behind.port(), "203.0.113.6"), 3) << "another client behind the proxy has its own limit";
    }
    BoardServer open(scratch / "open", {"--rate", "0.1", "--burst", "3"});
    // With no proxy named the header counts for nothing: the twelve requests share the bucket of
    // the address they really come from, and three pass in all.
    EXPECT_EQ(reads(open.port(), "203.0.113.5") + reads(open.port(), "203.0.113.6"), 3);
}

TEST(BoardServer, AFullPoolOfWorkersAnswers503WithATimeToWait) {
    ScratchDir scratch("board-busy");
    BoardServer server(scratch / "data", {"--workers", "1", "--queue", "0", "--rate", "100000", "--burst", "100000"});
    // A long real game, posted by many clients at once to a pool that
    // replays one game at a time and lets none wait: those that find the
    // worker busy are turned away at once, told when to come back. (Each
    // replayed one arrives too early: its ticket, a minute old, is long
    // enough for the game's keys but not for its play.)
    ReplayFile game;
    std::string error;
    ASSERT_TRUE(parse_replay(test_files::read_file(test_files::source_path("tests/replays/reference/smart_91_008.replay")), game, error));
    auto body = [&] {
        return game_body(signed_ticket(scratch / "data", game.calendar, game.adapter, board::now_ms() - 60'000), "BUSY",
                         player_key(1), text_of(game))
            .dump();
    };
    std::mutex mutex;
    HttpReply turned_away;
    std::atomic<bool> seen{false};
    int replayed = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 16; ++c)
        clients.emplace_back([&] {
            for (int i = 0; i < 20 && !seen; ++i) {
                const HttpReply r = http(server.port(), "POST", "/api/games", body());
                std::lock_guard lock(mutex);
                if (r.status == 503) {
                    turned_away = r;
                    seen = true;
                    return;
                }
                replayed += r.status == 422;
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_GT(replayed, 0);
    ASSERT_EQ(turned_away.status, 503) << "no client found the worker busy";
    EXPECT_EQ(turned_away.reason(), "busy") << turned_away.body;
    EXPECT_NE(turned_away.error().find("busy"), std::string::npos);
    EXPECT_FALSE(turned_away.header("Retry-After").empty());
    EXPECT_TRUE(turned_away.body_json()["retry_after"].is_number());
}

// With one worker and no queue, of two games that arrive while the worker
// is held, one waits for it and the other is told at once to come back, and
// soon: the pool's games take milliseconds, so the wait is a second or so.
TEST(BoardServer, AGameBeyondTheWorkersAndTheQueueIsToldBusyAtOnce) {
    ScratchDir scratch("board-one-more");
    BoardServer server(scratch / "data", {"--workers", "1", "--queue", "0", "--rate", "100000", "--burst", "100000"});
    const std::vector<pid_t> workers = children_of(server.pid());
    ASSERT_FALSE(workers.empty()) << "no verifying workers";
    for (pid_t w : workers) kill(w, SIGSTOP);
    std::mutex mutex;
    std::condition_variable answer;
    std::vector<HttpReply> replies;
    std::vector<std::thread> posts;
    for (int n = 1; n <= 2; ++n)
        posts.emplace_back([&, n] {
            // A ticket of an hour ago: each game is in time, and is replayed.
            const int64_t calendar = 1714567890 + n;
            HttpReply r = post(server.port(), "/api/games",
                               game_body(signed_ticket(scratch / "data", calendar, "vga", board::now_ms() - 3600 * 1000),
                                         n == 1 ? "HELD ONE" : "HELD TWO", player_key(n),
                                         text_of(made_game(calendar, n))));
            std::lock_guard lock(mutex);
            replies.push_back(std::move(r));
            answer.notify_all();
        });
    size_t before_release = 0;
    {
        std::unique_lock lock(mutex);
        answer.wait_for(lock, std::chrono::seconds(20), [&] { return !replies.empty(); });
        before_release = replies.size();
    }
    for (pid_t w : workers) kill(w, SIGCONT);
    for (auto& t : posts) t.join();
    ASSERT_EQ(before_release, 1u) << "both games waited for the one worker";
    const HttpReply& busy = replies[0];
    EXPECT_EQ(busy.status, 503) << busy.body;
    EXPECT_EQ(busy.reason(), "busy") << busy.body;
    const std::string wait = busy.header("Retry-After");
    ASSERT_FALSE(wait.empty());
    EXPECT_GE(std::stoi(wait), 1);
    EXPECT_LE(std::stoi(wait), 5) << "seconds to wait, for a worker whose games take milliseconds";
    EXPECT_EQ(busy.body_json()["retry_after"], std::stoi(wait));
    EXPECT_EQ(replies[1].status, 201) << "the held game was replayed and taken: " << replies[1].body;
}

// An address holds at most its bound of connections; one closed makes room
// for the next.
TEST(BoardServer, AnAddressHoldsNoMoreConnectionsThanItsBound) {
    ScratchDir scratch("board-per-address");
    BoardServer server(scratch / "data", {"--connections-per-address", "3", "--rate", "100000", "--burst", "100000"});
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) idle.push_back(connect_to(server.port()));
    for (int fd : idle) ASSERT_GE(fd, 0);
    const HttpReply refused = get(server.port(), "/api/boards/all");
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(refused.reason(), "too_many_requests") << refused.body;
    EXPECT_NE(refused.error().find("too many connections"), std::string::npos) << refused.body;
    close(idle.back());
    idle.pop_back();
    // The server sees the close when it reads it.
    HttpReply served;
    for (int i = 0; i < 200 && served.status != 200; ++i) served = get(server.port(), "/api/boards/all");
    EXPECT_EQ(served.status, 200) << "two held, the third is served: " << served.body;
    for (int fd : idle) close(fd);
}

TEST(BoardServer, OnlyTheOperatorRemovesAnEntryFromTheCommandLine) {
    ScratchDir scratch("board-remove");
    std::string id;
    {
        // In a block of its own, so the server has stopped before the command line works on the
        // same folder.
        BoardServer server(scratch / "data", {"--play-time-scale", "0"});
        const TicketGot t = take_ticket(server.port());
        const HttpReply r = post(server.port(), "/api/games", game_body(t.text, "CHEAT", player_key(1), text_of(made_game(t.calendar, 1))));
        ASSERT_EQ(r.status, 201);
        id = r.body_json()["id"];
        // HTTP offers no way to remove an entry, not even to the player who has just posted it.
        EXPECT_EQ(http(server.port(), "DELETE", "/api/games/" + id).status, 405);
    }
    const std::string remove = std::string(TOVLAK_BOARD_BINARY) + " --data " + test_files::quoted(scratch / "data") + " --remove ";
    EXPECT_EQ(test_files::run_command(remove + id + " 2>&1").status, 0);
    // The same removal again: there is nothing left to remove, so it ends with 1 and names the id.
    // This also shows that the first run really took the entry out.
    const auto again = test_files::run_command(remove + id + " 2>&1");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("no entry " + id), std::string::npos);
    // A new server on the folder reads what is stored, so the entry has to be gone from the
    // database and its recording with it.
    BoardServer server(scratch / "data");
    EXPECT_TRUE(whole_board(server.port()).empty());
    EXPECT_EQ(get(server.port(), "/api/games/" + id + "/replay").status, 404);
}

TEST(BoardServer, TheHelpNamesEveryOptionAndABadOneIsRefused) {
    const auto help = test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--listen", "--db", "--web", "--workers", "--keep-replays", "--remove", "--play-time-scale",
                               "--config", "127.0.0.1:8080"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    // 99999 has the form of a port but is above 65535, the highest there is.
    const auto bad = test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --listen 127.0.0.1:99999 2>&1");
    EXPECT_NE(bad.status, 0);
    // An unknown option ends with 2, unlike the 1 of a removal that finds nothing, so a script can
    // tell the two apart.
    EXPECT_EQ(test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --bogus 2>&1").status, 2);
}

// Every option of --help is in the man page, which groff reads without a
// warning.
TEST(BoardServer, TheManPageNamesEveryOptionOfTheHelp) {
    const std::string help = test_files::output_of(std::string(TOVLAK_BOARD_BINARY) + " --help");
    const std::string man = test_files::read_file(test_files::source_path("data/tovlak-board.1"));
    int options = 0;
    // Goes through the help from one "--" to the next. An option named more than once is simply
    // looked up again.
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        // The name ends at the first character that is neither a small letter nor a hyphen, such
        // as a blank, a comma or an equals sign.
        const size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        std::string option = help.substr(at, end - at), in_man;
        // The man page's source writes each hyphen of an option as a backslash and a hyphen, so
        // --keep-replays is searched as \-\-keep\-replays.
        for (char c : option) in_man += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(in_man), std::string::npos) << option;
        ++options;
    }
    // Keeps the test from passing on a help text that is empty or names hardly any options, where
    // the loop would have nothing to check.
    EXPECT_GT(options, 20);
    // -ww turns on groff's warnings and -z drops the formatted page, so whatever is left in the
    // output is a complaint.
    const auto groff = test_files::run_command("groff -ww -man -z " + test_files::quoted(test_files::source_path("data/tovlak-board.1")) + " 2>&1");
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.output, "");
}

TEST(BoardServer, ASecretThatOthersMayReadStopsTheServer) {
    ScratchDir scratch("board-secret");
    fs::create_directories(scratch / "data");
    // The secret has the usual form, 64 hex digits and a line end, so its mode is the only thing
    // the server can object to.
    test_files::write_file(scratch / "data/secret", std::string(64, 'a') + "\n");
    fs::permissions(scratch / "data/secret", fs::perms(0644));
    // This start is meant to fail: the port stays 0, and stop() gives the exit status the server
    // ended with.
    BoardServer server(scratch / "data", {}, false);
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.stop(), 1);
    // The message has to tell the operator the command that puts it right, without quoting the
    // secret from the file.
    EXPECT_NE(server.log().find("chmod 600"), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find(std::string(64, 'a')), std::string::npos);
}

}  // namespace
