// What an operator watches, on the real tovlak-board: a scripted run on
// PostgreSQL (a game taken, three refusals, a removal, a worker killed, the
// database stopped and started) writes exactly its lines to the log, each
// parseable and none with a ticket, a player key or a recording; /metrics
// passes promtool and its counters move with the run; /readyz fails while
// the database is down and recovers; the metrics' own address.

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "board/server/names.h"
#include "board_fixture.h"
#include "processes.h"
#include "board_log_lines.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

// promtool's verdict on an exposition: "" when it passes.
std::string promtool_problems(const ScratchDir& scratch, const std::string& text) {
    // The text goes through a file because promtool reads the exposition from its standard input.
    test_files::write_file(scratch / "metrics.txt", text);
    const auto r =
        test_files::run_command("promtool check metrics < " + test_files::quoted(scratch / "metrics.txt") + " 2>&1");
    // 127 is the shell's status for a command it cannot find; it gets its own message, so that a
    // missing tool is not read as a bad exposition.
    if (r.status == 127) return "promtool is missing (scripts/deps/test.list)";
    // Output alone is a failure too, even with status 0, so that promtool's remarks on style count
    // as well as its errors.
    return r.status == 0 && r.output.empty() ? "" : "promtool: " + r.output;
}

// A sample's value, by its name and labels as the exposition writes them.
double sample(const std::string& text, const std::string& series) {
    // The space after the series makes the match whole: tovlak_board_workers does not take the
    // line of tovlak_board_workers_busy. Labels must be given in the order and quoting of the
    // exposition.
    for (const auto& line : test_files::lines_of(text))
        if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    // A series that is not in the text reads as 0, the same as one written with the value 0.
    return 0;
}

// Holds the worker that replays the game post() sends, so that the game's
// deadline ends it.
template <typename Post>
HttpReply hold_the_replay_of(pid_t server, Post post) {
    // The server's direct child is the supervisor, and the supervisor's children are the workers;
    // both are found by their parent's pid alone.
    std::set<pid_t> seen = processes();
    std::vector<pid_t> supervisors;
    for (const pid_t pid : seen)
        if (parent_of(pid) == server) supervisors.push_back(pid);
    EXPECT_EQ(supervisors.size(), 1u) << "the verifying workers' process";
    // An ASSERT cannot be used in a function that returns a value, so an empty reply goes back and
    // the caller's check of its status fails.
    if (supervisors.size() != 1) return {};
    // Every worker, those there now and any started meanwhile, is stopped
    // until the post is answered: the game's wall-clock deadline ends it.
    auto reply = std::async(std::launch::async, post);
    // The post must already be running on its own thread here, since it is answered only after the
    // worker it waits for has been stopped and has run out its time.
    bool held = false;
    std::set<pid_t> stopped;
    // The loop asks without waiting and scans the processes again each time round, so that a
    // worker started in place of a dead one is stopped too. A pid is recorded only when the signal
    // reached it; one that has gone in the meantime is passed over.
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        for (const pid_t pid : processes())
            if (!stopped.count(pid) && parent_of(pid) == supervisors[0] && kill(pid, SIGSTOP) == 0) {
                stopped.insert(pid);
                held = true;
            }
    EXPECT_TRUE(held) << "no worker was seen";
    return reply.get();
}

// The log without each line's time.
std::vector<std::string> log_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (const auto& line : test_files::lines_of(text)) {
        EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
        // Cuts through the first space, which ends the time field; a line with no space would be
        // kept whole, since npos + 1 is 0.
        lines.push_back(line.substr(line.find(' ') + 1));
    }
    return lines;
}

// The steps run in a fixed order because the log is compared line for line at the end, and the
// counters are exact: a request added here changes the expected lines, the sample values or both.
TEST(BoardOperations, AScriptedRunLogsExactlyItsEventsAndTheMetricsMoveWithIt) {
    PostgresCluster pg;
    ASSERT_TRUE(pg.ready());
    const std::string db = pg.database("operations");
    ScratchDir scratch("board-operations");
    // The limits are chosen so that only the wall clock can end the held game: 2 s of it, against
    // 60 s of processor time, which a stopped process does not use, and a billion ticks. One
    // worker makes the workers' gauge exactly 1.
    BoardServer server(scratch / "data",
                       {"--db", db, "--secret", (scratch / "secret").string(), "--play-time-scale", "0", "--workers",
                        "1", "--worker-cpu", "60", "--worker-wall", "2", "--max-ticks", "1000000000", "--metrics"});
    const int port = server.port();
    ASSERT_GT(port, 0);
    // Kept for the comparison of the database seconds at the end, and checked by promtool while
    // the counters have hardly moved.
    const HttpReply before = get(port, "/metrics");
    ASSERT_EQ(before.status, 200);
    EXPECT_EQ(before.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(promtool_problems(scratch, before.body), "");

    // A game taken.
    const TicketGot ticket = take_ticket(port);
    ASSERT_EQ(ticket.status, 201);
    const std::string game = text_of(made_game(ticket.calendar, 1));
    const HttpReply taken = post(port, "/api/games", game_body(ticket.text, "ALICE", player_key(1), game));
    ASSERT_EQ(taken.status, 201) << taken.body;
    const json answer = taken.body_json();
    const std::string id = answer["id"];

    // Three refusals.
    EXPECT_EQ(post(port, "/api/games", game_body("t1.not.a.ticket", "ALICE", player_key(1), game)).status, 400);
    // The same ticket and game as the one accepted above: the ticket is good but spent, hence 409
    // and not 400.
    EXPECT_EQ(post(port, "/api/games", game_body(ticket.text, "ALICE", player_key(1), game)).status, 409);
    EXPECT_EQ(get(port, "/api/games/999999/replay").status, 404);

    // A removal, by the operator's command.
    const auto removed = test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --db " + test_files::quoted(db) +
                                                 " --remove " + id + " 2>&1");
    // The command is a process of its own on the same database, so its log line is in its output
    // and not in the server's log; it is checked separately below.
    EXPECT_EQ(removed.status, 0) << removed.output;

    // A worker held while it replays a game built never to end.
    ReplayFile smart;
    // Only this recording's calendar and adapter are used, for the ticket; the keys posted are
    // those of forever_recording().
    std::string error;
    ASSERT_TRUE(parse_replay(
        test_files::read_file(test_files::source_path("tests/replays/reference/smart_77_000.replay")), smart, error));
    // The ticket is signed in the test and not asked of the server, which is why the count of
    // tickets issued stays at 1 in both the metrics and the log.
    const HttpReply refused = hold_the_replay_of(server.pid(), [&] {
        return post(port, "/api/games",
                    game_body(signed_ticket(scratch.path(), smart.calendar, smart.adapter,
                                            board::now_ms() - 23 * 3600 * 1000),
                              "BOB", player_key(2), forever_recording()));
    });
    EXPECT_EQ(refused.status, 422) << refused.body;
    EXPECT_EQ(refused.error(), "the replay ran past the verifier's time limit") << refused.body;

    // The database stopped, then started.
    EXPECT_EQ(get(port, "/readyz").status, 200);
    // From here to the start, three requests need the database and fail: /readyz once and
    // /api/boards/all twice. The second of the latter pair is there to be counted as a repeat.
    pg.stop();
    const HttpReply not_ready = get(port, "/readyz");
    EXPECT_EQ(not_ready.status, 503);
    EXPECT_EQ(not_ready.reason(), "unavailable");
    EXPECT_EQ(get(port, "/api/boards/all").status, 503);
    EXPECT_EQ(get(port, "/api/boards/all").status, 503);
    EXPECT_EQ(get(port, "/healthz").status, 200) << "the process still serves";
    pg.start();
    // Asked before the board, so the line of the recovery names /readyz; the board's request after
    // it finds the database back and writes no line.
    EXPECT_EQ(get(port, "/readyz").status, 200);
    EXPECT_EQ(get(port, "/api/boards/all").status, 200);

    const HttpReply after = get(port, "/metrics");
    EXPECT_EQ(promtool_problems(scratch, after.body), "");
    const std::string& m = after.body;
    // The reason label is present but empty for an accepted game.
    EXPECT_EQ(sample(m, "tovlak_board_games_total{outcome=\"accepted\",reason=\"\"}"), 1);
    for (const char* reason : {"bad_ticket", "ticket_used", "not_scored"})
        EXPECT_EQ(sample(m, std::string("tovlak_board_games_total{outcome=\"refused\",reason=\"") + reason + "\"}"), 1)
            << reason;
    EXPECT_EQ(sample(m, "tovlak_board_tickets_total"), 1);
    // Two games reached a worker, the accepted one and the held one; the bad and the used ticket
    // were refused without a replay.
    EXPECT_EQ(sample(m, "tovlak_board_verify_seconds_count"), 2);
    EXPECT_EQ(sample(m, "tovlak_board_requests_total{route=\"/readyz\",status=\"503\"}"), 1);
    EXPECT_EQ(sample(m, "tovlak_board_requests_total{route=\"/api/boards/all\",status=\"503\"}"), 2);
    // The route label has ID in place of the number asked for, so requests for many games share
    // one series.
    EXPECT_EQ(sample(m, "tovlak_board_requests_total{route=\"/api/games/ID/replay\",status=\"404\"}"), 1);
    // One from /readyz and two from /api/boards/all. The log folds the repeated one, the counter
    // does not.
    EXPECT_EQ(sample(m, "tovlak_board_database_errors_total"), 3);
    EXPECT_GT(sample(m, "tovlak_board_database_seconds_total"),
              sample(before.body, "tovlak_board_database_seconds_total"));
    EXPECT_EQ(sample(m, "tovlak_board_workers"), 1);
    // The worker that died holding the game no longer counts as busy.
    EXPECT_EQ(sample(m, "tovlak_board_workers_busy"), 0);
    EXPECT_GE(sample(m, "tovlak_board_connections"), 1);

    // The server is stopped before its log is read, because stopping writes the counts still
    // pending and then the stop line.
    EXPECT_EQ(server.stop(), 0);
    const std::string text = server.log();
    // parse_log gives an empty map for a line it cannot read, so this holds every line to the
    // format, before any is cut or altered.
    for (const auto& fields : parse_log(text)) EXPECT_FALSE(fields.empty()) << "a line that does not parse:\n" << text;
    std::vector<std::string> lines = log_lines(text);
    // A new database: its tables made first, then the start.
    ASSERT_GE(lines.size(), 2u);
    const auto made = parse_log_line(lines[0]);
    EXPECT_EQ(made.at("event"), "schema_made") << lines[0];
    EXPECT_NE(made.at("message").find("at schema version"), std::string::npos) << lines[0];
    // The start line moves to the front, and is taken off in turn below, so that only the run's
    // own events remain for the exact comparison.
    lines.erase(lines.begin());
    const auto start = parse_log_line(lines[0]);
    EXPECT_EQ(start.at("event"), "start");
    EXPECT_EQ(start.at("listen"), "127.0.0.1:" + std::to_string(port));
    // Only the beginning is compared, since what follows names the server of this run's cluster.
    EXPECT_EQ(start.at("db").rfind("PostgreSQL database operations on ", 0), 0u) << lines[0];
    EXPECT_EQ(start.at("workers"), "1");
    EXPECT_EQ(start.at("metrics"), "main");
    EXPECT_EQ(start.at("play_time_scale"), "0");
    lines.erase(lines.begin());
    // The database's own words on its refusal differ with its version.
    const std::regex database_words(R"( error="(\\.|[^"\\])*")");
    // The pattern takes an escaped character as a pair, so a \" inside the message does not end
    // the match early. Only the quoted text is replaced; a repeated field after it stays.
    for (auto& line : lines) line = std::regex_replace(line, database_words, " error=...");
    const std::string client = " client=127.0.0.1";
    // The score, level and columns come from the server's own answer, so the log is held to what
    // the player was told. Requests that succeed, such as /healthz, have no line. The failures of
    // /readyz came once each, so they have no counted line at the end; those of /api/boards/all
    // came twice, one line at once and repeated=1 at the stop.
    const std::vector<std::string> expected = {
        "event=game_accepted id=" + id + " board=all name=ALICE score=" + std::to_string(answer["score"].get<int>()) +
            " level=" + std::to_string(answer["level"].get<int>()) +
            " columns=" + std::to_string(answer["columns"].get<int>()) + " rank_all=1 entries_all=1" + client,
        "event=refused method=POST path=/api/games status=400 reason=bad_ticket" + client,
        "event=refused method=POST path=/api/games status=409 reason=ticket_used" + client,
        "event=refused method=GET path=/api/games/999999/replay status=404 reason=not_found" + client,
        "event=worker_died outcome=time_limit",
        "event=refused method=POST path=/api/games status=422 reason=not_scored worker=time_limit" + client,
        "event=database_error during=/readyz error=...",
        "event=refused method=GET path=/readyz status=503 reason=unavailable" + client,
        "event=database_error during=/api/boards/all error=...",
        "event=refused method=GET path=/api/boards/all status=503 reason=unavailable" + client,
        "event=database_recovered during=/readyz",
        // The second of each, identical, is counted at the interval's end.
        "event=database_error during=/api/boards/all error=... repeated=1 interval_s=60",
        "event=refused method=GET path=/api/boards/all status=503 reason=unavailable" + client +
            " repeated=1 interval_s=60",
        "event=tickets_issued count=1 interval_s=60",
        "event=stop reason=SIGTERM status=0",
    };
    EXPECT_EQ(lines, expected) << text;
    // Looked for in the untouched text, since the lines compared above have lost the message.
    EXPECT_NE(text.find("error=\"cannot connect to PostgreSQL"), std::string::npos) << text;

    // The removal's own line, from its process.
    const auto removal = log_lines(removed.output.substr(0, removed.output.find("removed entry")));
    ASSERT_EQ(removal.size(), 1u) << removed.output;
    EXPECT_EQ(removal[0].rfind("event=removed id=" + id + " db=\"PostgreSQL database operations on ", 0), 0u)
        << removal[0];

    // Nothing secret, nor the recording.
    for (const std::string& never : {ticket.text, ticket.text.substr(0, 24), std::string(player_key(1)),
                                     std::string(player_key(2)), board::player_hash(player_key(1)), game.substr(0, 40)})
        EXPECT_EQ(text.find(never), std::string::npos) << never;
    const std::string secret = test_files::read_file(scratch / "secret");
    // A part is searched for and not the whole, so that a secret cut short in the log is found as
    // well.
    EXPECT_EQ(text.find(secret.substr(0, 32)), std::string::npos);
}

TEST(BoardOperations, MetricsAreServedWhereTheyAreAskedForOnly) {
    ScratchDir scratch("board-metrics-where");
    {
        // In a block of its own, so that this server is gone before the next one starts.
        BoardServer plain(scratch / "plain");
        EXPECT_EQ(get(plain.port(), "/metrics").status, 404);
        EXPECT_EQ(get(plain.port(), "/healthz").status, 200);
        EXPECT_EQ(get(plain.port(), "/readyz").status, 200);
        EXPECT_EQ(http(plain.port(), "POST", "/readyz").status, 405);
    }
    // Port 0 lets the system choose a free port, which the test can learn only from the start line
    // of the log.
    BoardServer own(scratch / "own", {"--metrics-listen", "127.0.0.1:0"});
    EXPECT_EQ(get(own.port(), "/metrics").status, 404) << "not on the main address";
    const auto start = parse_log_line(log_lines(own.log()).at(1));  // after its tables were made
    const std::string at = start.at("metrics_listen");
    // The next line relies on this prefix: it is 10 characters long, so substr(10) begins at the
    // port.
    ASSERT_EQ(at.rfind("127.0.0.1:", 0), 0u) << own.log();
    const int metrics_port = std::stoi(at.substr(10));
    // Made on the main address and read back as exactly 1 on the metrics' address, which shows
    // that both serve the same counters.
    EXPECT_EQ(get(own.port(), "/api/boards/all").status, 200);
    const HttpReply m = get(metrics_port, "/metrics");
    ASSERT_EQ(m.status, 200);
    EXPECT_EQ(promtool_problems(scratch, m.body), "");
    EXPECT_EQ(sample(m.body, "tovlak_board_requests_total{route=\"/api/boards/all\",status=\"200\"}"), 1);
    EXPECT_EQ(get(metrics_port, "/readyz").status, 200);
    EXPECT_EQ(get(metrics_port, "/healthz").status, 200);
    // Stays after the metrics were read, so that it cannot add to the requests counted there.
    EXPECT_EQ(get(metrics_port, "/api/boards/all").status, 404) << "the metrics' address serves no board";
}

}  // namespace
