#include "program/replay_file.h"

#include <charconv>
#include <sstream>

#include "host/escaped_text.h"

namespace {
std::vector<std::string> split_words(const std::string& line) {
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

template <typename T>
bool parse_number(const std::string& s, T& value) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}
}  // namespace

bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error) {
    replay = ReplayFile{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false, have_adapter = false, have_calendar = false, have_mode = false, have_high_score = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };

    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w = split_words(line);
        if (w.empty()) continue;
        if (!header) {
            if (w.size() != 2 || w[0] != "tovlak-replay") return fail("expected 'tovlak-replay 1'");
            if (w[1] != "1") return fail("unsupported replay version '" + tovlak::escaped(w[1]) + "'");
            header = true;
            continue;
        }
        const std::string& what = w[0];
        if (what == "adapter") {
            if (have_adapter) return fail("second 'adapter' line");
            if (w.size() != 2 || (w[1] != "vga" && w[1] != "ega" && w[1] != "cga"))
                return fail("expected 'adapter vga', 'adapter ega' or 'adapter cga'");
            replay.adapter = w[1];
            have_adapter = true;
        } else if (what == "calendar") {
            if (have_calendar) return fail("second 'calendar' line");
            if (w.size() != 2 || !parse_number(w[1], replay.calendar) || replay.calendar < 0)
                return fail("expected 'calendar SECONDS'");
            have_calendar = true;
        } else if (what == "mode") {
            if (have_mode) return fail("second 'mode' line");
            if (w.size() != 2 || (w[1] != "game" && w[1] != "demo"))
                return fail("expected 'mode game' or 'mode demo'");
            replay.demo = w[1] == "demo";
            have_mode = true;
        } else if (what == "high_score") {
            if (have_high_score) return fail("second 'high_score' line");
            if (w.size() != 2 || !parse_number(w[1], replay.high_score) || replay.high_score < 0)
                return fail("expected 'high_score POINTS'");
            have_high_score = true;
        } else if (what == "key") {
            ReplayKey k{};
            int code = 0;
            if (w.size() != 3 || !parse_number(w[1], k.call_index) || !parse_number(w[2], code))
                return fail("expected 'key CALL CODE'");
            if (code < 1 || code > 255) return fail("key code " + tovlak::escaped(w[2]) + " is outside 1 to 255");
            if (!replay.keys.empty() && k.call_index < replay.keys.back().call_index)
                return fail("key call " + tovlak::escaped(w[1]) + " comes before the previous key's call");
            k.code = static_cast<int16_t>(code);
            replay.keys.push_back(k);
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
