/*
 * Turns the text of a replay into a ReplayFile and back. parse_replay walks the text in memory,
 * has split_words cut each line into views of that text without copying, and hands the numeric
 * words to parse_number. The header must be the first line with any words; the other lines may
 * follow in any order. Parsing stops at the first bad line, and the replay then holds whatever was
 * accepted before it. format_replay writes the same lines in one fixed order.
 */
#include "program/replay_file.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "toolbox/escaped_text.h"

namespace {
// The words of one line before any '#', split at the C locale's white space
// as a stream splits them. Only the first three are kept: no line has more.
struct Words {
    static constexpr size_t kept = 3;
    std::string_view word[kept];
    // Goes on counting past kept, so a line with a fourth word fails the callers' exact tests of
    // the count instead of passing with its tail ignored.
    size_t count = 0;
};

// What a byte is to the words of a line: the C locale's white space, the
// start of a comment, or a part of a word.
enum ByteKind : unsigned char { word_byte, space_byte, comment_byte };
// Bytes not set here stay 0, which is word_byte, so that enumerator has to remain the first. NUL
// and the bytes above 127 therefore belong to words.
constexpr auto byte_kinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) kinds[c] = space_byte;
    kinds['#'] = comment_byte;
    return kinds;
}();
// Where char is signed, a byte such as 0xE9 would be a negative index without the cast.
ByteKind kind_of(char c) { return byte_kinds[static_cast<unsigned char>(c)]; }

void split_words(std::string_view line, Words& w) {
    w.count = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        while (p != end && kind_of(*p) == space_byte) ++p;
        // A '#' ends the line even straight after a word: "key 12 65#x" gives the three words key,
        // 12 and 65.
        if (p == end || *p == '#') return;
        const char* const start = p;
        while (p != end && kind_of(*p) == word_byte) ++p;
        if (w.count < Words::kept) w.word[w.count] = std::string_view(start, static_cast<size_t>(p - start));
        ++w.count;
    }
}

// The whole word must be the number: "12x" stops at the x and fails, as do an empty word, a
// leading '+' and a value too large for T. A '-' is accepted only for signed types, so callers
// test those for negative values themselves.
template <typename T>
bool parse_number(std::string_view s, T& value) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}
}  // namespace

bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error) {
    // Clears what the caller's object held, so old keys don't mix with the new ones and a text
    // without a high_score line leaves 0.
    replay = ReplayFile{};
    int number = 0;
    bool header = false, have_adapter = false, have_calendar = false, have_mode = false, have_high_score = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };

    // Line by line, as std::getline reads them: a last line without its
    // '\n' still counts, an empty text has none.
    Words w;
    const char* p = text.data();
    const char* const text_end = p + text.size();
    while (p != text_end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text_end - p)));
        const char* const line_end = newline ? newline : text_end;
        const std::string_view line(p, static_cast<size_t>(line_end - p));
        p = newline ? newline + 1 : text_end;
        // Blank and comment lines count too, so the number in a message is the line's place in the
        // file.
        ++number;
        // A '\r' ending the line is white space like any other.
        split_words(line, w);
        if (w.count == 0) continue;
        if (!header) {
            if (w.count != 2 || w.word[0] != "tovlak-replay") return fail("expected 'tovlak-replay 1'");
            if (w.word[1] != "1") return fail("unsupported replay version '" + tovlak::escaped(w.word[1]) + "'");
            header = true;
            continue;
        }
        const std::string_view what = w.word[0];
        if (what == "key") {
            ReplayKey k{};
            // Read as an int so that a code like 40000, too big for int16_t, still reaches the
            // range message below.
            int code = 0;
            if (w.count != 3 || !parse_number(w.word[1], k.call_index) || !parse_number(w.word[2], code))
                return fail("expected 'key CALL CODE'");
            if (code < 1 || code > 255)
                return fail("key code " + tovlak::escaped(w.word[2]) + " is outside 1 to 255");
            // Equal indices pass, since several keys may enter before the same call: 7, 7 is
            // accepted, 7, 6 is not.
            if (!replay.keys.empty() && k.call_index < replay.keys.back().call_index)
                return fail("key call " + tovlak::escaped(w.word[1]) + " comes before the previous key's call");
            k.code = static_cast<int16_t>(code);
            replay.keys.push_back(k);
        } else if (what == "adapter") {
            if (have_adapter) return fail("second 'adapter' line");
            if (w.count != 2 || (w.word[1] != "vga" && w.word[1] != "ega" && w.word[1] != "cga"))
                return fail("expected 'adapter vga', 'adapter ega' or 'adapter cga'");
            replay.adapter = w.word[1];
            have_adapter = true;
        } else if (what == "calendar") {
            if (have_calendar) return fail("second 'calendar' line");
            if (w.count != 2 || !parse_number(w.word[1], replay.calendar) || replay.calendar < 0)
                return fail("expected 'calendar SECONDS'");
            have_calendar = true;
        } else if (what == "mode") {
            if (have_mode) return fail("second 'mode' line");
            if (w.count != 2 || (w.word[1] != "game" && w.word[1] != "demo"))
                return fail("expected 'mode game' or 'mode demo'");
            replay.demo = w.word[1] == "demo";
            have_mode = true;
        } else if (what == "high_score") {
            if (have_high_score) return fail("second 'high_score' line");
            if (w.count != 2 || !parse_number(w.word[1], replay.high_score) || replay.high_score < 0)
                return fail("expected 'high_score POINTS'");
            have_high_score = true;
        } else {
            return fail("unknown line '" + tovlak::escaped(what) + "'");
        }
    }
    const char* missing = !header          ? "'tovlak-replay 1'"
                          : !have_adapter  ? "an 'adapter' line"
                          : !have_calendar ? "a 'calendar' line"
                          : !have_mode     ? "a 'mode' line"
                                           : nullptr;
    if (missing) {
        error = "end of file after line " + std::to_string(number) + ": missing " + missing;
        return false;
    }
    return true;
}

namespace tovlak {

// Checks nothing: a key with code 0 or keys out of order would be written here and then refused by
// parse_replay, so the caller removes such keys first.
std::string format_replay(const ReplayFile& replay) {
    std::string text = "tovlak-replay 1\n";
    text += "adapter " + replay.adapter + "\n";
    text += "calendar " + std::to_string(replay.calendar) + "\n";
    text += replay.demo ? "mode demo\n" : "mode game\n";
    text += "high_score " + std::to_string(replay.high_score) + "\n";
    for (const ReplayKey& k : replay.keys)
        text += "key " + std::to_string(k.call_index) + " " + std::to_string(k.code) + "\n";
    return text;
}

}  // namespace tovlak
