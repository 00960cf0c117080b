// The board's parts on their own: tickets and their signature, names and
// their claims and their HTML, the error answers' reasons, the rate limit, the web folder's
// containment, the secret file, the options, and the choice of recordings
// --keep-replays drops.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "board/server/crypto.h"
#include "board/server/daily.h"
#include "board/server/dates.h"
#include "board/server/failure_response.h"
#include "board/server/json_reply.h"
#include "board/server/names.h"
#include "board/server/options.h"
#include "board/server/rate_limit.h"
#include "board/server/replay_keeping.h"
#include "board/server/secret.h"
#include "board/server/storage.h"
#include "board/server/tickets.h"
#include "board/server/web_folder.h"
#include "board/verify.h"
#include "board_fixture.h"

namespace {

using namespace board;
namespace fs = std::filesystem;

// Shared by the ticket and daily tests, and 32 bytes long like the secrets that
// load_or_create_secret makes.
const std::string secret(32, 'k');

// Each call builds an equal ticket, so tests can compare against a fresh one. The times agree with
// each other: second 1714567890 lies on 2024-05-01, and the issue time is 123 ms after it.
Ticket sample_ticket() {
    Ticket t;
    t.id = "0123456789abcdef0123456789abcdef";
    t.board = "all";
    t.day = "2024-05-01";
    t.calendar = 1714567890;
    t.adapter = "vga";
    t.issued_ms = 1714567890123;
    return t;
}

TEST(BoardTickets, AGenuineTicketReadsBackWhole) {
    const TicketSigner signer(secret);
    Ticket back;
    // Decoding gives its verdict as the return value and fills the ticket passed in, so the
    // verdict is required before the fields are read.
    ASSERT_EQ(signer.decode(signer.encode(sample_ticket()), back), TicketCheck::genuine);
    EXPECT_EQ(back.id, sample_ticket().id);
    EXPECT_EQ(back.calendar, 1714567890);
    EXPECT_EQ(back.issued_ms, 1714567890123);
    EXPECT_EQ(back.board, "all");
}

// Any byte changed, a figure raised, another server's signature: refused.
TEST(BoardTickets, EveryChangeOrAnotherSecretIsRefused) {
    const TicketSigner signer(secret), other(std::string(32, 'x'));
    const std::string text = signer.encode(sample_ticket());
    Ticket t;
    EXPECT_EQ(other.decode(text, t), TicketCheck::forged);
    for (size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        // A 1 becomes a 2 and anything else becomes a 1, so the byte differs from the original
        // whatever it was.
        changed[i] = changed[i] == '1' ? '2' : '1';
        // Only the genuine verdict is ruled out, because a changed byte may break the ticket's
        // form as well as its signature.
        EXPECT_NE(signer.decode(changed, t), TicketCheck::genuine) << "byte " << i;
    }
    std::string raised = text;
    // The dots on both sides matter: the issue time begins with the same ten digits, and without
    // them the search could hit that field. Both strings have 12 characters, so the form stays
    // right and the signature alone can give the change away.
    raised.replace(raised.find(".1714567890."), 12, ".1714567891.");
    EXPECT_EQ(signer.decode(raised, t), TicketCheck::forged);
    // Covers an empty text, a bare prefix, empty fields, an overlong text, a real ticket with one
    // dot too many, and one whose first two characters are replaced.
    for (const std::string& junk : std::vector<std::string>{"", "t1", "t1........", std::string(300, 'a'), text + ".", "t2" + text.substr(2)})
        EXPECT_NE(signer.decode(junk, t), TicketCheck::genuine) << junk;
}

TEST(BoardDaily, TheDailySecondIsOfItsDayTheSameForAllAndSecret) {
    // Two objects are made from one secret to show that the result depends on the secret and the
    // day, and not on the object that computes it.
    const DailySecond a(secret), b(secret), other(std::string(32, 'x'));
    const int64_t start = *day_start_seconds("2024-05-01");
    const int64_t s = a.of("2024-05-01");
    EXPECT_GE(s, start);
    // The day is a half-open range of 86400 seconds, so the next midnight no longer belongs to it.
    EXPECT_LT(s, start + 86400);
    EXPECT_EQ(s, b.of("2024-05-01"));
    EXPECT_NE(s, other.of("2024-05-01"));
    // Taking one day off brings the second date back to the first. If the two were equal, the time
    // of day would repeat, and anyone who had seen one day's second could work out the next.
    EXPECT_NE(a.of("2024-05-02") - 86400, s);
}

TEST(BoardDates, DaysAreRealDates) {
    EXPECT_EQ(day_of(0), "1970-01-01");
    // The last three digits are milliseconds and are dropped. The 46290 seconds since midnight
    // make 12:51:30.
    EXPECT_EQ(iso8601(1714567890123), "2024-05-01T12:51:30Z");
    EXPECT_EQ(day_start_seconds("2024-02-29"), 1709164800);
    // In turn: a leap day in a common year, month 13, a month of one digit, a year of two, a
    // trailing character, letters and nothing at all. Each must give an empty optional.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "24-01-01", "2024-01-01x", "abcd-ef-gh", ""})
        EXPECT_FALSE(day_start_seconds(bad)) << bad;
}

// An empty message from name_problem means that the name is taken. The longest name allowed has 39
// characters, so the cases stand on both sides of that limit.
TEST(BoardNames, TheNameEntrysCharactersUpToTheTablesField) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"ALICE", true},
        {std::string(39, 'x'), true},
        {std::string(40, 'x'), false},
        {std::string(200, 'x'), false},
        {"<b>bold</b>", true},          // shown escaped, never as markup
        {"'; DROP TABLE entries;--", true},  // kept as text
        {"tab\there", false},
        {std::string("nul\0byte", 8), false},
        {"bell\a", false},
        {"del\x7f", false},
        {"caf\xc3\xa9", false},         // the name entry takes no é
        {"", false},
        {"   ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(name_problem(c.name).empty(), c.ok) << c.name;
}

// Spaces are left out altogether, not merely reduced to one, so a name written as one word has the
// same claim as the name in two. Digits count, which keeps alice and alice2 apart.
TEST(BoardNames, ClaimsIgnoreCaseAndSpacing) {
    EXPECT_EQ(name_claim("  Alice   Cooper "), name_claim("alicecooper"));
    EXPECT_EQ(name_claim("ALICE COOPER"), name_claim("alice cooper"));
    EXPECT_NE(name_claim("alice"), name_claim("alice2"));
    // Every letter, the first and the last of the alphabet too.
    for (char c = 'A'; c <= 'Z'; ++c) {
        // The lower-case letter is found by its distance from A, so Z, 25 places on, becomes z.
        // This does not depend on the locale or on the code under test.
        const std::string upper = std::string("ZED") + c, lower = std::string("zed") + char(c - 'A' + 'a');
        EXPECT_EQ(name_claim(upper), name_claim(lower)) << upper;
    }
}

// Tools that fill a database make the claims in SQL: the same claims.
TEST(BoardNames, TheClaimMadeInSqlIsTheClaim) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    std::string every;
    // Puts the 95 printable ASCII characters into one name, so a character that the SQL treats
    // differently from the C++ code shows up.
    for (char c = ' '; c <= '~'; ++c) every += c;
    for (const std::string& name : {every, std::string("  Al ice  COOPER "), std::string("PLAYER 1029"), std::string("|l1I")}) {
        sqlite3_stmt* s = nullptr;
        // The expression is built around a parameter and the name is bound to it, so quotes in the
        // name cannot end the SQL text.
        ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT " + name_claim_sql("?1")).c_str(), -1, &s, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_bind_text(s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        // The text belongs to the statement, so it is copied into a string before the statement is
        // finalized.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), name_claim(name)) << name;
        // Each statement is finalized in its own turn, because sqlite3_close refuses to close a
        // connection that still has one open.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

TEST(BoardNames, NoMarkupOfANameReachesAPage) {
    // All five characters with a meaning in HTML are replaced, both kinds of quote included, so
    // the result also fits inside an attribute.
    EXPECT_EQ(name_html("<script>alert(\"x\")</script> & 'y'"),
              "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;y&#39;");
    EXPECT_EQ(name_html("A~B"), "A~B");
}

TEST(BoardNames, PlayerKeysAreBoundedAndStoredAsHashes) {
    // An empty message means the key is taken. Sixteen characters pass, while five, 129, or any
    // number with a space among them do not.
    EXPECT_TRUE(player_key_problem("0123456789abcdef").empty());
    EXPECT_FALSE(player_key_problem("short").empty());
    EXPECT_FALSE(player_key_problem(std::string(129, 'k')).empty());
    EXPECT_FALSE(player_key_problem("with a space in it").empty());
    EXPECT_EQ(player_hash("0123456789abcdef").size(), 64u);
    // The stored text must not contain the key itself.
    EXPECT_EQ(player_hash("0123456789abcdef").find("0123456789abcdef"), std::string::npos);
}

// Every reason of an error answer is a distinct word under its own status,
// the one the README's table of errors and the man page give it.
TEST(BoardErrors, EachReasonIsDocumentedWithItsStatus) {
    const std::string readme = test_files::read_file(test_files::source_path("README.md"));
    const std::string man = test_files::read_file(test_files::source_path("data/tovlak-board.1"));
    std::set<std::string> names;
    // Walks the enum by number, so unavailable has to stay its last value and the values must have
    // no gaps. A reason placed after it would not be looked at here.
    for (int r = 0; r <= static_cast<int>(Reason::unavailable); ++r) {
        const Reason reason = static_cast<Reason>(r);
        const std::string name = reason_name(reason), status = std::to_string(reason_status(reason));
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "twice";
        const Response answer = error_response(reason, "a message");
        EXPECT_EQ(answer.status, reason_status(reason));
        // The whole object is compared, so the body may hold these two fields and no others.
        EXPECT_EQ(nlohmann::json::parse(answer.body), nlohmann::json({{"error", "a message"}, {"reason", name}}));
        // Its row of the README's table: "| 409 | `ticket_used`, ... | ... |".
        bool in_row = false;
        for (const std::string& line : test_files::lines_of(readme)) {
            const std::string start = "| " + status + " | ";
            if (line.rfind(start, 0) != 0) continue;
            // Cuts out the second cell, from the end of the status to the next bar. In the example
            // row above, the prefix is 8 characters long and the cell starts right after it.
            const std::string reasons = line.substr(start.size(), line.find(" | ", start.size()) - start.size());
            // The backquotes are part of the search, so a reason is not found inside a longer one.
            // Several rows may share a status, and one that names the reason is enough.
            in_row = in_row || reasons.find("`" + name + "`") != std::string::npos;
        }
        EXPECT_TRUE(in_row);
        // The man page must have the name on a line of its own in bold, with the status opening
        // the next line in a bracket.
        EXPECT_NE(man.find(".B " + name + "\n(" + status), std::string::npos);
    }
}

// A request that failed on the server: the database's failure asks the
// client to come back, any other is the server's error; the error's own
// words go to the log, never to the client.
TEST(BoardErrors, AFailureIsAnsweredByWhatFailed) {
    const struct {
        std::exception_ptr error;
        Reason reason;
        bool retry;
    } cases[] = {
        {std::make_exception_ptr(StorageError("disk I/O error at /secret/path")), Reason::unavailable, true},
        {std::make_exception_ptr(std::runtime_error("bad_alloc at /secret/path")), Reason::server_error, false},
    };
    for (const auto& c : cases) {
        try {
            // Throwing the stored error again keeps its real type behind the std::exception
            // reference, and that type is all that sets the two cases apart, besides the text.
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            SCOPED_TRACE(e.what());
            const Response r = failure_response(e, nullptr, "/api/games");
            EXPECT_EQ(r.status, reason_status(c.reason));
            const auto body = nlohmann::json::parse(r.body);
            EXPECT_EQ(body["reason"], reason_name(c.reason));
            // Both errors carry a path in their text, and it must not appear in the body sent to
            // the client.
            EXPECT_EQ(r.body.find("/secret/path"), std::string::npos);
            const bool waits = std::any_of(r.headers.begin(), r.headers.end(), [](const auto& h) {
                return h.first == "Retry-After" && h.second == std::to_string(retry_after_unavailable_s);
            });
            EXPECT_EQ(waits, c.retry);
            if (!c.retry) {
                // The error's text is kept beside the answer as a named fact, so the log can have
                // what the client does not get.
                EXPECT_EQ(r.facts, (decltype(r.facts){{"error", e.what()}})) << "for the log";
            }
        }
    }
}

TEST(BoardRateLimit, ABurstThenTheRate) {
    RateLimiter limit(2, 5);
    int allowed = 0;
    // A call that is allowed adds 1. With 2 a second and a burst of 5, twenty calls in the same
    // millisecond let 5 through and leave the bucket empty.
    for (int i = 0; i < 20; ++i) allowed += limit.allow("a", 1000);
    EXPECT_EQ(allowed, 5);
    EXPECT_TRUE(limit.allow("b", 1000)) << "another address has its own bucket";
    // After 400 ms at 2 a second only 0.8 of a call has come back. At 500 ms it is a whole one,
    // which the next line uses up.
    EXPECT_FALSE(limit.allow("a", 1400));
    EXPECT_TRUE(limit.allow("a", 1500));
    // The next call is due in half a second, but the answer is in whole seconds and must not be 0,
    // which would send the client back at once.
    EXPECT_GE(limit.retry_after_seconds("a", 1500), 1);
}

TEST(BoardRateLimit, TheTableOfAddressesIsBounded) {
    // One call a second, a burst of 2 and room for three addresses.
    RateLimiter limit(1, 2, 3);
    // Each address has used one of its two calls at time 0, so none of the three buckets is full
    // and none can be forgotten yet. Ten seconds later all are full again and make room for d.
    for (const char* a : {"a", "b", "c"}) EXPECT_TRUE(limit.allow(a, 0));
    EXPECT_FALSE(limit.allow("d", 0)) << "a full table of busy addresses takes no new one";
    EXPECT_TRUE(limit.allow("d", 10000)) << "buckets that refilled are forgotten";
}

TEST(BoardRateLimit, AnIpv6SubscriberCountsByIts64) {
    // The first four groups, 64 bits, are the same in both, and only the rest differs. The pair
    // below differs in the fourth group and so counts as two.
    EXPECT_EQ(address_key("2001:db8:1:2:3:4:5:6"), address_key("2001:db8:1:2:ffff::1"));
    EXPECT_NE(address_key("2001:db8:1:2::1"), address_key("2001:db8:1:3::1"));
    // An IPv4 address written in IPv6 form gets the key of the plain address, so a client has one
    // bucket whichever way it connects.
    EXPECT_EQ(address_key("::ffff:192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(address_key("192.0.2.7"), "192.0.2.7");
}

TEST(BoardWebFolder, OnlyFilesInsideTheFolderAreServed) {
    const test_files::ScratchDir scratch("board-web");
    fs::create_directories(scratch / "site/sub");
    test_files::write_file(scratch / "site/index.html", "the page");
    test_files::write_file(scratch / "site/sub/index.html", "the sub page");
    test_files::write_file(scratch / "site/tovlak.wasm", "wasm");
    // Lies next to the served folder, one step up, where the climbing paths below would lead.
    test_files::write_file(scratch / "secret", "SECRET");
    fs::create_symlink(scratch / "secret", scratch / "site/link");
    // Opening a pipe for reading normally blocks until someone writes to it, so a server that
    // opened it like a file would hang here.
    mkfifo((scratch / "site/fifo").c_str(), 0600);
    const WebFolder web((scratch / "site").string());

    EXPECT_EQ(web.serve("/").body, "the page");
    EXPECT_EQ(web.serve("/sub/").body, "the sub page");
    EXPECT_EQ(web.serve("/tovlak.wasm").content_type, "application/wasm");
    // The climbs are tried plainly, with dots or slashes percent-encoded in either case, and with
    // a backslash. The others are the link, the pipe, a missing file, a zero byte, a broken
    // escape, a double slash and a path that ends in two dots.
    for (const char* climbing : {"/../secret", "/sub/../../secret", "/%2e%2e/secret", "/%2E%2E%2Fsecret", "/..%2fsecret",
                                 "/link", "/fifo", "/missing", "/%00", "/%zz", "//etc/passwd", "/sub/..", "/..\\secret"}) {
        const Response r = web.serve(climbing);
        EXPECT_EQ(r.status, 404) << climbing;
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << climbing;
    }
}

TEST(BoardSecret, MadeOnceWithMode0600AndRefusedWhenOthersMayReadIt) {
    const test_files::ScratchDir scratch("board-secret");
    const std::string path = (scratch / "secret").string();
    const std::string made = load_or_create_secret(path);
    EXPECT_EQ(made.size(), 32u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // The second call finds the file and must return the same bytes. A new secret at each start
    // would make earlier tickets fail their signature.
    EXPECT_EQ(load_or_create_secret(path), made);

    chmod(path.c_str(), 0644);
    // Caught by hand rather than with EXPECT_THROW, because the message itself is examined.
    try {
        load_or_create_secret(path);
        ADD_FAILURE() << "a secret others may read was taken";
    } catch (const std::runtime_error& e) {
        // The secret is raw bytes, so the message is searched for it in hexadecimal.
        EXPECT_EQ(std::string(e.what()).find(hex(made)), std::string::npos) << "the message shows the secret";
    }
    fs::remove(path);
    // The link's target does not exist. Following the link would create the secret at a place that
    // someone else chose.
    fs::create_symlink(scratch / "elsewhere", path);
    EXPECT_THROW(load_or_create_secret(path), std::runtime_error) << "a link in the secret's place is not followed";
}

TEST(BoardOptions, DefaultsListenOnTheLoopbackOnly) {
    BoardOptions o;
    std::string error;
    ASSERT_TRUE(parse_board_options({}, o, error)) << error;
    EXPECT_EQ(o.listen, "127.0.0.1:8080");
    EXPECT_EQ(o.play_time_scale, 1.0) << "the early-arrival check is whole by default";
    EXPECT_EQ(o.keep_replays, 0);
}

// The defaults that --help and the man page give are the ones the server
// starts from: each option's paragraph, spaces and line ends taken as one
// space, says its value, whole.
TEST(BoardOptions, TheHelpAndTheManPageGiveTheDefaultsInForce) {
    // Left as constructed and not parsed, so the values are the ones in force when no option is
    // given.
    const BoardOptions o;
    // Writes 1.0 as 1, the way a person would, where std::to_string would give 1.000000.
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    // The phrases leave the bracket open, so that a unit or a remark may follow the number in the
    // text.
    const std::pair<const char*, std::string> defaults[] = {
        {"listen", "(default " + o.listen},
        {"queue", "(default " + std::to_string(default_queue_per_worker)},
        {"max-ticks", "(default " + std::to_string(VerifyLimits{}.max_ticks)},
        {"worker-cpu", "(default " + std::to_string(o.worker_cpu_seconds)},
        {"worker-memory", "(default " + std::to_string(o.worker_memory_mb)},
        {"worker-wall", "(default " + std::to_string(o.worker_wall_seconds)},
        {"keep-replays", "(default " + std::to_string(o.keep_replays)},
        {"keep-entries", "(default " + std::to_string(o.keep_entries)},
        {"keep-days", "(default " + std::to_string(o.keep_days)},
        {"pictures", "(default " + std::to_string(o.kept_pictures)},
        {"rate", "(default " + number(o.rate)},
        {"burst", "(default " + number(o.burst)},
        {"max-connections", "(default " + std::to_string(o.max_connections)},
        {"connections-per-address", "(default " + std::to_string(o.connections_per_address)},
        {"body-memory", "(default " + std::to_string(o.body_memory_mb)},
        {"request-timeout", "(default " + std::to_string(o.request_timeout_ms)},
        {"threads", "at least " + std::to_string(min_default_threads)},
        {"play-time-scale", "(default " + number(o.play_time_scale)},
        {"tickets-per-hour", "(default " + std::to_string(o.tickets_per_hour)},
        {"clock-offset", "(default " + std::to_string(o.clock_offset_s)},
    };
    // The man page's text as plain words: "\-" is "-", a request line's
    // words run on.
    std::string man;
    for (const std::string& line :
         test_files::lines_of(test_files::read_file(test_files::source_path("data/tovlak-board.1")))) {
        std::string words = line;
        // A request line loses its request and keeps the space after it, so an option set in bold
        // begins with one space. That is why the man page is searched for a line end, one space
        // and two dashes. A request without words becomes an empty line.
        if (line.rfind(".", 0) == 0) words = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' '));
        for (size_t at; (at = words.find("\\-")) != std::string::npos;) words.erase(at, 1);
        man += words + "\n";
    }
    // From an option's place to the next option's, spaces made one.
    auto paragraph = [](const std::string& text, const std::string& mark, const std::string& next_mark) {
        const size_t at = text.find(mark);
        if (at == std::string::npos) return std::string();
        // The search for the next option starts behind this one's mark, which would otherwise find
        // itself. For the last option there is no next one, and the huge length that results makes
        // substr take everything to the end.
        const std::string raw = text.substr(at, text.find(next_mark, at + mark.size()) - at);
        std::string flat;
        for (char c : raw) {
            const bool space = std::isspace(static_cast<unsigned char>(c));
            // Runs of spaces and line ends become one space, and leading ones are dropped, so a
            // phrase is found even where the text wraps in the middle of it.
            if (!space) flat += c;
            else if (!flat.empty() && flat.back() != ' ') flat += ' ';
        }
        return flat;
    };
    auto says = [](const std::string& text, const std::string& phrase) {
        const size_t at = text.find(phrase);
        // No digit may follow the phrase, so a default of 10 is not taken as confirmed by a text
        // that says 100.
        return at != std::string::npos && (at + phrase.size() == text.size() ||
                                           !std::isdigit(static_cast<unsigned char>(text[at + phrase.size()])));
    };
    const std::string help = board_help();
    for (const auto& [option, phrase] : defaults) {
        SCOPED_TRACE(option);
        EXPECT_TRUE(says(paragraph(help, std::string("\n  --") + option + " ", "\n  --"), phrase)) << phrase;
        EXPECT_TRUE(says(paragraph(man, std::string("\n --") + option, "\n --"), phrase)) << phrase;
    }
}

TEST(BoardOptions, BadOptionsAreRefusedWithAMessage) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--workers", "0"}, {"--workers"}, {"--play-time-scale", "2"}, {"--play-time-scale", "-1"},
             {"--rate", "x"}, {"--nonsense"}, {"stray"}, {"--remove", "0"}, {"--remove", "12x"},
             {"--help=yes"}, {"--request-timeout", "5"}, {"--db="}, {"--config", "/nonexistent/board.conf"}}) {
        // Each case starts with fresh options and an empty message, so nothing carries over from
        // the one before.
        BoardOptions o;
        std::string error;
        EXPECT_FALSE(parse_board_options(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(BoardOptions, AConfigurationFileSetsWhatTheCommandLineDoesNot) {
    const test_files::ScratchDir scratch("board-config");
    test_files::write_file(scratch / "board.conf", "# the service's settings\nlisten = 127.0.0.1:9090\nworkers = 3\n"
                                                   "db = postgresql:///board?host=/run/postgresql\n");
    BoardOptions o;
    std::string error;
    // The command line asks for 5 workers and the file for 3. The 5 must win although it is read
    // before the file is named.
    ASSERT_TRUE(parse_board_options({"--workers=5", "--config", (scratch / "board.conf").string()}, o, error)) << error;
    EXPECT_EQ(o.listen, "127.0.0.1:9090");
    EXPECT_EQ(o.workers, 5);
    // The value contains an equals sign of its own, so the line has to be split at the first one
    // only.
    EXPECT_EQ(o.db, "postgresql:///board?host=/run/postgresql");

    test_files::write_file(scratch / "bad.conf", "listen = 127.0.0.1:9090\nremove = 3\n");
    // Removing an entry is a command and not a setting, so the file may not contain it. The
    // message has to give the line at fault, here the second.
    EXPECT_FALSE(parse_board_options({"--config", (scratch / "bad.conf").string()}, o, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

// The service's command line and its settings file, as the package ships
// them, are options the server takes, and listen on the loopback only.
TEST(BoardOptions, TheServicesCommandAndSettingsAreTaken) {
    std::string exec;
    // ExecStart= has 10 characters, and what follows them is the command. The words are then split
    // at spaces alone, and the path of the installed settings file is replaced by that of the one
    // in the source tree.
    for (const auto& line : test_files::lines_of(test_files::read_file(test_files::source_path("debian/tovlak-board.service"))))
        if (line.rfind("ExecStart=", 0) == 0) exec = line.substr(10);
    std::vector<std::string> args;
    std::istringstream words(exec);
    for (std::string w; words >> w;)
        args.push_back(w == "/etc/tovlak-board/tovlak-board.conf" ? test_files::source_path("debian/board/tovlak-board.conf").string() : w);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "/usr/bin/tovlak-board");
    BoardOptions o;
    std::string error;
    // The first word is the program itself and is left out, since the parser takes only the
    // arguments.
    ASSERT_TRUE(parse_board_options(std::vector<std::string>(args.begin() + 1, args.end()), o, error)) << error;
    EXPECT_EQ(o.listen, "127.0.0.1:8080");
    EXPECT_EQ(o.data_dir, "/var/lib/tovlak-board");
    EXPECT_TRUE(o.db.empty());
}

TEST(BoardKeepReplays, DroppedOnlyWhenBeyondEveryBoardsFirstN) {
    // Beyond the all-time board's first N already; the day's N-th stands at
    // score 500, id 7.
    const std::vector<KeptRecording> beyond = {
        {{600, 9}, "2024-05-01"},  // still in its day's first N
        {{500, 7}, "2024-05-01"},  // its day's N-th itself
        {{500, 8}, "2024-05-01"},  // same score, later: beyond
        {{100, 3}, "2024-05-01"},
        {{900, 4}, ""},            // on no daily board
        {{100, 5}, "2024-05-02"},  // a day with no more than N
    };
    // Gives the rank of the last entry that a day's board keeps. No value means the day is not
    // full, so nothing of that day is dropped.
    auto last_kept = [](const std::string& day) -> std::optional<Rank> {
        if (day == "2024-05-01") return Rank{500, 7};
        return std::nullopt;
    };
    // Only entries ranked behind 500, 7 go: id 8 has the same score but a later id, and id 3 a
    // lower score. Id 4 goes despite its 900, since no daily board holds it. The ids come back in
    // the order given.
    EXPECT_EQ(recordings_to_drop(beyond, last_kept), (std::vector<int64_t>{8, 3, 4}));
}

TEST(BoardGames, AMadeGameEndsInAGameOver) {
    // Each turn changes both the calendar second and the seed: seed 2 plays at second 1014. The
    // tests that post made games rely on such games being finished and having a score.
    for (uint32_t seed = 0; seed < 300; ++seed) {
        const Verdict v = verify_replay(board_test::made_game(1000 + seed * 7, seed));
        EXPECT_EQ(v.end, GameEnd::game_over) << seed;
        EXPECT_GT(v.score, 0);
    }
}

}  // namespace
