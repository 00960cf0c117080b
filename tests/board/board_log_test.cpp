// The server's log on a clock the test drives: lines are key=value and one
// line each, whatever the values hold; events are always written; storms of
// identical failures, and floods of distinct ones, are bounded per
// interval; counted events are written in aggregate.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/server/log.h"
#include "board_log_lines.h"

namespace {

using board::EventLog;
using board_test::parse_log_line;

// The tests of this file step time by adding milliseconds to now and read what was written from
// lines, so no test waits or touches a file. The two lambdas hold this, so an object of this type
// must stay where it was made. log stands last: it is made after the members its lambdas use and
// destroyed before them.
struct LogOnVirtualClock {
    int64_t now = 1'700'000'000'000;
    std::vector<std::string> lines;
    EventLog log{[this](const std::string& line) { lines.push_back(line); }, [this] { return now; }};
};

TEST(BoardLog, ValuesAreQuotedSoThatEachEventIsOneLineThatParsesBack) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak", "\"line\\x0abreak\""},
        {"bell\a", "\"bell\\x07\""},
        {"caf\xc3\xa9", "\"caf\\xc3\\xa9\""},
    };
    for (const auto& [value, quoted] : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(EventLog::quote(value), quoted);
        LogOnVirtualClock l;
        // The field after the value shows that the value's quoting closed where it should: a stray
        // quote or space would spoil the parse, and at() would throw.
        l.log.event("test", {{"value", value}, {"after", "x"}});
        ASSERT_EQ(l.lines.size(), 1u);
        // The first newline found is also the last character, so the value brought in none of its
        // own.
        EXPECT_EQ(l.lines[0].find('\n'), l.lines[0].size() - 1) << "one line";
        const auto fields = parse_log_line(l.lines[0]);
        EXPECT_EQ(fields.at("event"), "test");
        EXPECT_EQ(fields.at("after"), "x");
        // The virtual clock's 1,700,000,000,000 ms as a UTC time, cut to whole seconds.
        EXPECT_EQ(fields.at("time"), "2023-11-14T22:13:20Z");
        // Printable values read back as they were.
        if (quoted.find("\\x") == std::string::npos) {
            EXPECT_EQ(fields.at("value"), value);
        }
    }
}

TEST(BoardLog, TenThousandIdenticalFailuresInAMinuteAreTwoLines) {
    LogOnVirtualClock l;
    for (int i = 0; i < 10'000; ++i) {
        l.log.failure("refused", {{"status", "400"}, {"reason", "bad_ticket"}, {"client", "192.0.2.7"}});
        l.now += 5;  // 50 s in all
    }
    ASSERT_EQ(l.lines.size(), 1u) << "the first is written at once";
    // The loop moved the clock 10,000 x 5 ms = 50 s; these 10 s bring it to 60 s after the first
    // failure, when the interval is over and the other 9,999 are due as one line.
    l.now += 10'000;
    l.log.tick();
    ASSERT_EQ(l.lines.size(), 2u);
    const auto counted = parse_log_line(l.lines[1]);
    EXPECT_EQ(counted.at("event"), "refused");
    EXPECT_EQ(counted.at("reason"), "bad_ticket");
    EXPECT_EQ(counted.at("repeated"), "9999");
    EXPECT_EQ(counted.at("interval_s"), "60");
}

TEST(BoardLog, AStormThatGoesOnIsOneLineAnInterval) {
    LogOnVirtualClock l;
    // Ten minutes of 200 identical failures a second.
    for (int i = 0; i < 120'000; ++i) {
        l.log.failure("database_error", {{"during", "/api/boards/all"}, {"error", "cannot connect"}});
        l.now += 5;
    }
    // Writes the count still pending, without which the sum below would fall short of 120,000.
    l.log.flush();
    EXPECT_LE(l.lines.size(), 12u);
    int64_t seen = 0;
    for (const auto& line : l.lines) {
        const auto f = parse_log_line(line);
        // A line with repeated stands for that many failures, one without it for a single failure.
        seen += f.count("repeated") ? std::stoll(f.at("repeated")) : 1;
    }
    EXPECT_EQ(seen, 120'000) << "every failure is counted";
    // Once it is over, the same failure is news again.
    l.now += 3 * 60'000;
    l.log.tick();
    // Taken after the tick, so that a line the tick itself writes is not mistaken for the new
    // failure's.
    const size_t before = l.lines.size();
    l.log.failure("database_error", {{"during", "/api/boards/all"}, {"error", "cannot connect"}});
    ASSERT_EQ(l.lines.size(), before + 1);
    EXPECT_EQ(parse_log_line(l.lines.back()).count("repeated"), 0u);
}

TEST(BoardLog, AFloodOfDistinctFailuresIsBoundedAndCounted) {
    LogOnVirtualClock l;
    for (int i = 0; i < 50'000; ++i)
        l.log.failure("refused", {{"status", "429"},
                                  {"client", "198.51." + std::to_string(i / 256) + "." + std::to_string(i % 256)}});
    // The clock stands still in the loop, so all 50,000 fall in one interval; i / 256 and i % 256
    // give each its own address, so none is folded into another as a repeat.
    EXPECT_EQ(l.lines.size(), EventLog::default_lines_an_interval);
    l.now += 60'000;
    l.log.tick();
    const auto last = parse_log_line(l.lines.back());
    EXPECT_EQ(last.at("event"), "log_suppressed");
    EXPECT_EQ(last.at("count"), std::to_string(50'000 - EventLog::default_lines_an_interval));
}

TEST(BoardLog, EventsAreAlwaysWrittenAndCountsOnceAnInterval) {
    LogOnVirtualClock l;
    for (int i = 0; i < 3; ++i) l.log.event("removed", {{"id", "7"}});
    EXPECT_EQ(l.lines.size(), 3u) << "events are not bounded";
    for (int i = 0; i < 500; ++i) l.log.count("tickets_issued");
    EXPECT_EQ(l.lines.size(), 3u) << "no line a ticket";
    l.now += 61'000;
    l.log.tick();
    ASSERT_EQ(l.lines.size(), 4u);
    // The written line without its time and newline: the text starts after the first space, and
    // the 2 taken off the length are that space and the newline. interval_s is the configured 60,
    // though 61 s went by.
    EXPECT_EQ(EventLog::format("tickets_issued", {{"count", "500"}, {"interval_s", "60"}}),
              l.lines[3].substr(l.lines[3].find(' ') + 1, l.lines[3].size() - l.lines[3].find(' ') - 2));
    // A quiet interval writes nothing.
    l.now += 60'000;
    l.log.tick();
    EXPECT_EQ(l.lines.size(), 4u);
}

}  // namespace
