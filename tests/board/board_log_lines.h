#pragma once
// Reads a line of the board server's log back into its fields, as a log
// shipper would: key=value pairs, a value plain or in double quotes with \"
// and \\ escaped (\xHH is left as written).

#include <map>
#include <string>
#include <vector>

namespace board_test {

inline std::map<std::string, std::string> parse_log_line(const std::string& line) {
    std::map<std::string, std::string> fields;
    size_t i = 0;
    const size_t end = line.size() && line.back() == '\n' ? line.size() - 1 : line.size();
    while (i < end) {
        const size_t eq = line.find('=', i);
        if (eq == std::string::npos || eq >= end) return {};
        const std::string key = line.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < end && line[i] == '"') {
            for (++i; i < end && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < end && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
                value += line[i];
            }
            if (i >= end) return {};  // unterminated
            ++i;
        } else {
            while (i < end && line[i] != ' ') value += line[i++];
        }
        if (key.empty() || key.find(' ') != std::string::npos || fields.count(key)) return {};
        fields[key] = value;
        if (i < end && line[i] != ' ') return {};
        ++i;
    }
    return fields;
}

// The log's lines, each read back; a line that does not parse is an empty map.
inline std::vector<std::map<std::string, std::string>> parse_log(const std::string& text) {
    std::vector<std::map<std::string, std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(parse_log_line(text.substr(start, nl - start)));
        start = nl + 1;
    }
    return lines;
}

}  // namespace board_test
