/*
 * Turns the window's settings into text and back, and finds, reads and replaces the file that
 * holds them. Loading starts from the defaults and lays the parsed lines over them, so a failed
 * read or a bad value leaves a usable setting. Lines the parser does not use travel in the config
 * itself, so a config that was loaded, changed and saved does not lose them. An empty path means
 * there is nowhere to keep settings: loading gives defaults and saving fails.
 */
#include "host/window_config.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/file_replace.h"
#include "host/regular_file.h"

namespace tovlak {

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Leaves out untouched on an unknown word, so the caller may ignore the result and keep the
// earlier setting.
bool parse_bool(std::string_view v, bool& out) {
    if (v == "yes" || v == "true" || v == "on" || v == "1") out = true;
    else if (v == "no" || v == "false" || v == "off" || v == "0") out = false;
    else return false;
    return true;
}

bool parse_volume(std::string_view v, int& out) {
    // Three characters at most keep n within 999, so the sum cannot overflow; "050" passes as 50,
    // "101" fails the range test below.
    if (v.empty() || v.size() > 3) return false;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > 100) return false;
    out = n;
    return true;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The first line of a saved file, which a load does not keep as the
// player's own.
constexpr std::string_view header = "# TOVLAK remembers these between runs.";
}  // namespace

// A later duplicate of a key wins. A known key with a bad value, such as "volume = 150", changes
// nothing and is not kept either, so the next save writes the value in force.
void parse_window_config(std::string_view text, WindowConfig& config) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Without the npos test, end + 1 would wrap to 0 and a last line without a newline would
        // be parsed forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string_view line = trim(raw);
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        // Only the first '=' splits the line, so a board value may itself contain one.
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(eq + 1));
        // Dropping the header here stops it from piling up, as each save writes it again.
        if (line.empty() || line == header) continue;
        if (line.front() != '#' && key == "fullscreen") parse_bool(value, config.fullscreen);
        else if (line.front() != '#' && key == "volume") parse_volume(value, config.volume);
        else if (line.front() != '#' && key == "board") config.board = value;
        else if (line.front() != '#' && key == "board_name") config.board_name = value;
        else config.kept_lines.append(trim(raw)).append("\n");
    }
}

std::string format_window_config(const WindowConfig& config) {
    std::ostringstream out;
    out << header << "\n"
        << "fullscreen = " << (config.fullscreen ? "yes" : "no") << "\n"
        << "volume = " << config.volume << "\n";
    if (!config.board.empty()) out << "board = " << config.board << "\n";
    if (!config.board_name.empty()) out << "board_name = " << config.board_name << "\n";
    // Each kept line already ends in a newline.
    out << config.kept_lines;
    return out.str();
}

std::string window_config_path() {
    // Relative values would depend on the current directory: ignored.
    std::string base = env("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') {
        std::string home = env("HOME");
        if (home.empty() || home.front() != '/') return "";
        base = home + "/.config";
    }
    return base + "/tovlak/tovlak.conf";
}

WindowConfig load_window_config(const std::string& path) {
    WindowConfig config;
    if (path.empty()) return config;
    FileContents file = read_regular_file(path, window_config_limit);
    if (file.result == FileRead::failed)
        std::fprintf(stderr, "tovlak: ignoring the settings file %s: %s\n", path.c_str(), file.error.c_str());
    if (file.result == FileRead::read) parse_window_config(file.bytes, config);
    return config;
}

bool save_window_config(const std::string& path, const WindowConfig& config) {
    if (path.empty()) return false;
    std::string error;
    const std::string target = save_target(path, error);
    if (target.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder_of(target), ec);
    // Taken once the folder should exist, and held until replace_file has returned.
    FolderLock lock(folder_of(target));
    return replace_file(target, target + ".new", format_window_config(config), error);
}

}  // namespace tovlak
