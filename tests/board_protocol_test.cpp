// The board's protocol, written once (board_protocol/): its table as the
// page reads it, how a refusal without a known reason is met, and the
// page's scripts, which must take every reason, bound and line of the
// protocol from the module and keep no copy of one.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_protocol/bounds.h"
#include "board_protocol/checks.h"
#include "board_protocol/details.h"
#include "board_protocol/lines.h"
#include "board_protocol/reasons.h"
#include "board_protocol/table.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace board_protocol;

TEST(BoardProtocol, TheTableIsJsonOfEveryReasonAndBound) {
    const nlohmann::json table = nlohmann::json::parse(table_json());
    std::set<std::string> names;
    for (const ReasonInfo& r : all_reasons()) {
        EXPECT_TRUE(names.insert(r.name).second) << r.name << " twice";
        EXPECT_EQ(reason_named(r.name), r.reason) << r.name;
        ASSERT_TRUE(table["reasons"].contains(r.name)) << r.name;
        EXPECT_EQ(table["reasons"][r.name]["status"], r.status) << r.name;
        EXPECT_EQ(table["reasons"][r.name]["refusal"], refusal_name(r.refusal)) << r.name;
    }
    EXPECT_EQ(table["reasons"].size(), names.size());
    EXPECT_EQ(table["bounds"]["name"], max_name_length);
    EXPECT_EQ(table["bounds"]["answer"], max_answer_bytes);
    EXPECT_EQ(table["bounds"]["recording"], max_recording_bytes);
}

// Without a reason the client knows, by the status as the board's reasons
// of it all meet it; kept where they differ or none has it.
TEST(BoardProtocol, AStatusIsMetAsItsReasonsAgree) {
    for (int status = 100; status < 600; ++status) {
        std::set<Refusal> met;
        for (const ReasonInfo& r : all_reasons())
            if (r.status == status) met.insert(r.refusal);
        const Refusal expected = met.size() == 1 ? *met.begin() : Refusal::retry;
        EXPECT_EQ(refusal_of_status(status), expected) << status;
        EXPECT_EQ(refusal_for(status, "no_such_reason"), expected) << status;
    }
}

// The checks a client makes of what it sends and shows.
TEST(BoardProtocol, NamesIdsAndMessagesAreCheckedAtTheirBounds) {
    EXPECT_TRUE(valid_name(std::string(max_name_length, 'a')));
    for (const std::string& name : {std::string(max_name_length + 1, 'a'), std::string(), std::string("   "),
                                    std::string("tab\there"), std::string("\xc3\xa9")})
        EXPECT_FALSE(valid_name(name)) << name;
    EXPECT_TRUE(valid_entry_id("Ab-_9"));
    EXPECT_FALSE(valid_entry_id(std::string(max_id_length + 1, 'a')));
    EXPECT_FALSE(valid_entry_id("../x"));
    EXPECT_EQ(shown_message(503, ""), "HTTP status 503");
    EXPECT_EQ(shown_message(400, "bad\x1b[2J. "), "bad?[2J");
    EXPECT_EQ(shown_message(400, std::string(1000, 'x')).size(), max_message_length);
}

Standing standing(int64_t score, int64_t rank_all, int64_t entries_all, int64_t rank_daily, int64_t entries_daily) {
    Standing s;
    s.score = score;
    s.rank_all = rank_all;
    s.entries_all = entries_all;
    s.rank_daily = rank_daily;
    s.entries_daily = entries_daily;
    return s;
}

// Each row of the player's details, the name's and any added later: its
// keys clash with no other key of the post or of the window's settings, and
// its check bounds what a board on the internet stores and shows.
TEST(BoardProtocol, EachPlayersDetailHasKeysOfItsOwnAndABoundedCheck) {
    std::set<std::string> fields = {field::ticket, field::player_key, field::replay};
    std::set<std::string> settings = {"fullscreen", "volume", "board", "board_ca_file"};
    for (const DetailInfo& detail : detail_table) {
        EXPECT_TRUE(fields.insert(detail.field).second) << detail.field;
        EXPECT_TRUE(settings.insert(detail.setting).second) << detail.setting;
        EXPECT_EQ(std::string(detail.setting).rfind("board_", 0), 0u) << detail.setting;
        EXPECT_FALSE(detail.valid(std::string(max_entry_answer_bytes, 'a'))) << detail.field;
        EXPECT_FALSE(detail.valid("a\nb")) << detail.field;
        EXPECT_TRUE(!detail.required || !detail.valid("")) << detail.field;
    }
}

TEST(BoardProtocol, TheLinesSayWhereAGameStands) {
    const Standing s = standing(12345, 17, 2345, 3, 120);
    EXPECT_EQ(share_line(s, 5, true, "2027-01-03"), "TOVLAK daily 2027-01-03: 12,345, level 5, rank 3 of 120");
    EXPECT_EQ(share_line(s, std::nullopt, false, "2027-01-03"), "TOVLAK all-time: 12,345, rank 17 of 2,345");
    EntryFigures e;
    e.name = "Ann";
    e.score = 12345;
    e.rank = 3;
    e.entries = 2;  // below the rank: no size
    e.day = "2027-01-03";
    e.date = "2027-01-04";
    EXPECT_EQ(entry_line(e), "Ann's game: 12,345, rank 3 on the daily board of 2027-01-03, 2027-01-04");
}

// ---- The page's scripts keep no copy ----------------------------------------

struct Script {
    std::string name, text;
};

// A script's code without its comments ("// ..." after a blank or at a
// line's start), which may say what the module does.
std::string code_of(const std::string& text) {
    std::string code;
    for (const std::string& line : test_files::lines_of(text)) {
        size_t cut = line.find("//");
        while (cut != std::string::npos && cut > 0 && line[cut - 1] != ' ') cut = line.find("//", cut + 2);
        code += line.substr(0, cut) + "\n";
    }
    return code;
}

std::vector<Script> page_scripts() {
    std::vector<Script> scripts;
    for (const auto& e : fs::directory_iterator(test_files::source_path("hosts/web")))
        if (e.path().extension() == ".js")
            scripts.push_back({e.path().filename().string(), code_of(test_files::read_file(e.path()))});
    return scripts;
}

// The fixed words of the module's lines: each line cut at its figures,
// the pieces of two words or more, or one long one, which are the
// protocol's own wording (" of all time", "'s game:"), not a word that any
// line of the page may hold ("score").
std::vector<std::string> wording_of_lines() {
    const Standing s = standing(1111, 2222, 3333, 4444, 5555);
    EntryFigures e;
    e.name = "N";
    e.score = 1111;
    e.rank = 2222;
    e.entries = 3333;
    e.day = "D";
    const std::string lines[] = {
        standing_line(s, "daily"),        standing_line(s, "all"),
        standing_line(Standing{}, "all"), entry_line(e),
        share_line(s, 6666, true, "D"),   share_line(s, std::nullopt, false, ""),
        shown_message(500, ""),
    };
    std::vector<std::string> pieces;
    for (const std::string& line : lines) {
        std::string piece;
        auto keep = [&] {
            const size_t first = piece.find_first_not_of(' ');
            const std::string words =
                first == std::string::npos ? "" : piece.substr(first, piece.find_last_not_of(' ') - first + 1);
            int worded = 0;  // tokens with a letter in them
            std::istringstream tokens(words);
            for (std::string token; tokens >> token;)
                worded += std::any_of(token.begin(), token.end(), [](unsigned char c) { return std::isalpha(c); });
            if (worded >= 2 || words.size() >= 8) pieces.push_back(words);
            piece.clear();
        };
        for (char c : line) {
            if (std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == 'N' || c == 'D') keep();
            else piece += c;
        }
        keep();
    }
    return pieces;
}

// A whole number in the text, not part of a name or of a longer number.
bool has_number(const std::string& text, size_t n) {
    const std::string digits = std::to_string(n);
    for (size_t at = text.find(digits); at != std::string::npos; at = text.find(digits, at + 1)) {
        const auto part = [&](size_t i) {
            const char c = text[i];
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
        };
        if ((at == 0 || !part(at - 1)) && (at + digits.size() >= text.size() || !part(at + digits.size()))) return true;
    }
    return false;
}

// What of the protocol a script holds a copy of; empty when none.
std::vector<std::string> copies_in(const Script& script) {
    std::vector<std::string> found;
    for (const ReasonInfo& r : all_reasons())
        for (const char* quote : {"'", "\"", "`"})
            if (script.text.find(quote + std::string(r.name) + quote) != std::string::npos)
                found.push_back(script.name + " names the reason " + r.name);
    for (const std::string& piece : wording_of_lines())
        if (script.text.find(piece) != std::string::npos)
            found.push_back(script.name + " words a line of the protocol: '" + piece + "'");
    // The board's own script, which speaks to it: no bound of its own. Below
    // 20 a number is as often a base or a count of bytes as a bound.
    if (script.name == "tovlak-board.js") {
        const nlohmann::json bounds = nlohmann::json::parse(table_json())["bounds"];
        for (const auto& [name, value] : bounds.items())
            if (value.get<size_t>() >= 20 && has_number(script.text, value.get<size_t>()))
                found.push_back(script.name + " holds the bound " + name + " (" + value.dump() + ")");
    }
    return found;
}

TEST(BoardProtocol, ThePagesScriptsTakeItFromTheModule) {
    const std::vector<Script> scripts = page_scripts();
    ASSERT_GE(scripts.size(), 2u);
    for (const Script& script : scripts)
        for (const std::string& copy : copies_in(script)) ADD_FAILURE() << copy;
}

// The check finds each kind of copy, as the page's script held them before
// it took them from the module.
TEST(BoardProtocol, TheScriptCheckFindsEachKindOfCopy) {
    const std::string copies[] = {
        "const meetReason = new Map([['too_early', 'retry']]);",
        "if (posted.rankAll) line += ', rank ' + groupDigits(r) + ' of all time';",
        "const longestName = 39;",
        "const longestAnswer = 64 * 1024;",
        "if (total > 65536) return;",
        "return shown || 'HTTP status ' + answer.status;",
    };
    for (const std::string& copy : copies) EXPECT_FALSE(copies_in({"tovlak-board.js", copy}).empty()) << copy;
    EXPECT_TRUE(copies_in({"tovlak-board.js", "const askMs = 10000, postMs = 60000; ticket.slice(0, 10);"}).empty());
}

}  // namespace
