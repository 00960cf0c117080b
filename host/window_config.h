#pragma once
// What the window remembers between runs: fullscreen and the volume, kept as
// a few "key = value" lines in $XDG_CONFIG_HOME/tovlak/tovlak.conf. Unknown
// keys and bad values are ignored; a missing or unreadable file gives the
// defaults.

#include <string>
#include <string_view>

namespace tovlak {

struct WindowConfig {
    bool fullscreen = false;
    int volume = 50;  // 0 to 100
    bool operator==(const WindowConfig&) const = default;
};

// Applies the lines of text to config, leaving what they do not set.
void parse_window_config(std::string_view text, WindowConfig& config);
std::string format_window_config(const WindowConfig& config);

// $XDG_CONFIG_HOME/tovlak/tovlak.conf, else ~/.config/tovlak/tovlak.conf;
// empty when neither variable is set.
std::string window_config_path();
WindowConfig load_window_config(const std::string& path);
// Writes a new file and renames it over the old one; false on failure.
bool save_window_config(const std::string& path, const WindowConfig& config);

}  // namespace tovlak
