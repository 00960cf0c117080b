#include "host/screenshot_path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tovlak {

namespace {
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The value of a line NAME="..." of user-dirs.dirs, as the shell that
// sources the file reads it: inside double quotes a backslash keeps the
// next character, and $HOME (or ${HOME}) stands for the home folder.
// Anything else the shell might expand is taken as it stands.
bool shell_value(const std::string& text, const std::string& home, std::string& value) {
    value.clear();
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < text.size()) {
            value += text[++i];
        } else if (c == '$' && text.compare(i, 5, "$HOME") == 0) {
            value += home;
            i += 4;
        } else if (c == '$' && text.compare(i, 7, "${HOME}") == 0) {
            value += home;
            i += 6;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
            break;
        } else {
            value += c;
        }
    }
    return !quoted;
}
}  // namespace

std::string user_dirs_entry(const std::string& file, const std::string& name, const std::string& home) {
    std::ifstream in(file);
    std::string line, found;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, name.size() + 1, name + "=") != 0) continue;
        std::string value;
        // The last assignment wins, as when the shell sources the file.
        if (shell_value(line.substr(start + name.size() + 1), home, value)) found = value;
    }
    return !found.empty() && found[0] == '/' ? found : std::string();
}

std::string pictures_directory() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string dir = env("XDG_PICTURES_DIR");
    if (!dir.empty() && dir[0] == '/') return dir;
    std::string home = env("HOME");
    if (!home.empty() && home[0] != '/') home.clear();
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
    if (!config.empty() && !home.empty()) {
        dir = user_dirs_entry(config + "/user-dirs.dirs", "XDG_PICTURES_DIR", home);
        if (!dir.empty()) return dir;
    }
    if (!home.empty() && fs::is_directory(home + "/Pictures", ec)) return home + "/Pictures";
    std::string data = env("XDG_DATA_HOME");
    if (data.empty() || data[0] != '/') data = home.empty() ? "" : home + "/.local/share";
    return data.empty() ? "." : data + "/tovlak";
}

std::string screenshot_path(const std::string& dir, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = dir + "/tovlak-" + stamp;
    std::string path = base + ".png";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec); ++n) path = base + "-" + std::to_string(n) + ".png";
    return path;
}

}  // namespace tovlak
