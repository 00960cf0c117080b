#pragma once
// What the window remembers between runs: fullscreen, the volume, the board
// played for and the player's name there, kept as a few "key = value" lines
// in $XDG_CONFIG_HOME/tovlak/tovlak.conf. Unknown
// keys and bad values are ignored; a missing or unreadable file gives the
// defaults.

#include <string>
#include <string_view>

namespace tovlak {

struct WindowConfig {
    bool fullscreen = false;
    int volume = 50;  // 0 to 100
    // The file's other lines (the player's key bindings, comments), written
    // back as they were when the settings are saved.
    std::string kept_lines;
    std::string board{};       // the board played for, when there is one
    std::string board_name{};  // the player's name on it
    bool operator==(const WindowConfig&) const = default;
};

// Applies the lines of text to config, leaving what they do not set.
void parse_window_config(std::string_view text, WindowConfig& config);
std::string format_window_config(const WindowConfig& config);

// $XDG_CONFIG_HOME/tovlak/tovlak.conf, else ~/.config/tovlak/tovlak.conf;
// empty when neither variable gives an absolute path.
std::string window_config_path();
// The most of the file that is read: far more than the settings need.
constexpr size_t window_config_limit = 16 * 1024;
// Defaults for what the file does not set. A file that is there but is no
// regular file or cannot be read is ignored with a message on stderr.
WindowConfig load_window_config(const std::string& path);
// Writes tovlak.conf.new beside the file (beside a symlink's target) and
// renames it over the file; false on failure, with no file left behind.
bool save_window_config(const std::string& path, const WindowConfig& config);

}  // namespace tovlak
