/*
 * Reads and writes the settings text and finds the file it lives in. Loading starts from the
 * defaults, reads a limited number of bytes and applies them line by line; lines that set nothing
 * here gather in kept_lines, and formatting puts them after the known settings, so they survive a
 * save. When a file could not be read or was cut at the limit, loading notes why in left_alone,
 * and saving refuses any config that carries such a note. A config to be saved should therefore
 * come from the load of that same path.
 */
#include "program/window_config.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "toolbox/escaped_text.h"
#include "toolbox/file_replace.h"
#include "toolbox/home_folder.h"
#include "toolbox/regular_file.h"

namespace tovlak {

namespace {
// The result is a view into the caller's text, valid only as long as that text. A carriage return
// goes from the end only, which lets files with CRLF line ends parse.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Case matters: "Yes" is refused. On false, out keeps its value, which the caller's message then
// quotes.
bool parse_bool(std::string_view v, bool& out) {
    if (v == "yes" || v == "true" || v == "on" || v == "1") out = true;
    else if (v == "no" || v == "false" || v == "off" || v == "0") out = false;
    else return false;
    return true;
}

bool parse_volume(std::string_view v, int& out) {
    // Three characters at most keep n at 999 or below, so the sum cannot overflow.
    if (v.empty() || v.size() > 3) return false;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        // "075" runs through 0, 7 and 75 and gives 75; "101" passes this loop and fails the range
        // check below. A sign fails as a non-digit.
        n = n * 10 + (c - '0');
    }
    if (n > 100) return false;
    out = n;
    return true;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // A std::string must not be built from null, so an unset variable reads the same as an empty
    // one.
    return v ? v : "";
}

// The first line of a saved file, which a load does not keep as the
// player's own.
constexpr std::string_view header = "# TOVLAK remembers these between runs.";
// The player's detail a setting holds, or nullptr.
std::string* board_detail(WindowConfig& config, std::string_view key) {
    // The pointer leads into config itself: writing through it changes the setting, and it must
    // not outlive config.
    for (const auto& detail : board_protocol::detail_table)
        if (key == detail.setting) return &(config.board_details.*detail.member);
    return nullptr;
}

std::string setting_names() {
    std::string names = "fullscreen, volume, board";
    for (const auto& detail : board_protocol::detail_table) names.append(", ").append(detail.setting);
    return names + ", board_ca_file, key_...";
}

}  // namespace

// Later lines win over earlier ones. After "volume = 30", a line "volume = 200" is reported and 30
// stays.
void parse_window_config(std::string_view text, WindowConfig& config, std::vector<std::string>* problems) {
    auto problem = [problems](std::string_view line, const std::string& why) {
        if (problems) problems->push_back("tovlak.conf: \"" + escaped(line) + "\": " + why);
    };
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Without a final newline end is npos, and substr then takes all that remains, so the last
        // line still counts.
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string_view line = trim(raw);
        // The header is dropped because every save writes it anew; kept, it would pile up by one
        // copy per load and save.
        if (line.empty() || line == header) continue;
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(eq + 1));
        // Tested before the names, so a commented-out setting such as "# volume = 20" is kept and
        // not applied.
        if (line.front() == '#') {
            config.kept_lines.append(line).append("\n");
        } else if (key == "fullscreen") {
            if (!parse_bool(value, config.fullscreen))
                problem(line, std::string("expected yes or no; fullscreen stays ") + (config.fullscreen ? "yes" : "no"));
        } else if (key == "volume") {
            if (!parse_volume(value, config.volume))
                problem(line, "expected a volume of 0 to 100; volume stays " + std::to_string(config.volume));
        } else if (key == "board") {
            config.board = value;
        } else if (key == "board_ca_file") {
            config.board_ca_file = value;
        } else if (std::string* detail = board_detail(config, key)) {
            *detail = value;
        } else {
            // Kept as it stands, so that a later version can still read it.
            config.kept_lines.append(line).append("\n");
            // Tests the line and not the key, so a key_ line without "=" is also passed over here
            // without a report.
            if (line.substr(0, 4) == "key_") continue;
            if (eq == std::string_view::npos) problem(line, "not a 'name = value' line");
            else problem(line, "no setting of that name (" + setting_names() + ")");
        }
    }
}

std::string format_window_config(const WindowConfig& config) {
    std::ostringstream out;
    out << header << "\n"
        << "fullscreen = " << (config.fullscreen ? "yes" : "no") << "\n"
        << "volume = " << config.volume << "\n";
    // Empty values are not written; reading the text back leaves them at their empty default.
    if (!config.board.empty()) out << "board = " << config.board << "\n";
    for (const auto& detail : board_protocol::detail_table)
        if (const std::string& value = config.board_details.*detail.member; !value.empty())
            out << detail.setting << " = " << value << "\n";
    if (!config.board_ca_file.empty()) out << "board_ca_file = " << config.board_ca_file << "\n";
    // Each kept line already ends in a newline, so nothing is needed between them or after the
    // last.
    out << config.kept_lines;
    return out.str();
}

std::string window_config_path() {
    // Relative values would depend on the current directory: ignored.
    std::string base = env("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') {
        std::string home = home_folder();
        if (home.empty()) return "";
        base = home + "/.config";
    }
    return base + "/tovlak/tovlak.conf";
}

WindowConfig load_window_config(const std::string& path, std::vector<std::string>* problems) {
    WindowConfig config;
    if (path.empty()) return config;
    FileContents file = read_regular_file(path, window_config_limit);
    if (file.result == FileRead::failed) {
        config.left_alone = file.error;
        std::fprintf(stderr, "tovlak: ignoring the settings file %s: %s; it is left as it is, and settings changed now are kept for this run only\n",
                     path.c_str(), file.error.c_str());
    }
    // Any other result but a read gives the defaults without a message and with left_alone empty,
    // so a later save may go ahead.
    if (file.result != FileRead::read) return config;
    if (file.cut) {
        // Saving would lose what lies beyond the limit.
        config.left_alone = "longer than " + std::to_string(window_config_limit) + " bytes";
        std::fprintf(stderr, "tovlak: the settings file %s is longer than %zu bytes: only its start is read, and it is left as it is; settings changed now are kept for this run only\n",
                     path.c_str(), window_config_limit);
    }
    parse_window_config(file.bytes, config, problems);
    return config;
}

bool save_window_config(const std::string& path, const WindowConfig& config, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.empty()) return fail("no settings file");
    // Checked before anything on disk is touched.
    if (!config.left_alone.empty()) return fail(config.left_alone);
    std::string why;
    const std::string target = save_target(path, why);
    if (target.empty()) return fail(why);
    std::error_code ec;
    // The error code keeps a failure from throwing. It is not examined; what save_file returns
    // decides.
    std::filesystem::create_directories(folder_of(target), ec);
    const SaveOutcome outcome = save_file(target, ".new", format_window_config(config));
    if (outcome.done()) return true;
    if (outcome.result == SaveResult::timed_out) return fail("another copy of the game held it too long");
    return fail(outcome.error);
}

}  // namespace tovlak
