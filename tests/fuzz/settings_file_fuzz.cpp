// Feeds arbitrary text to the parser of the settings file (tovlak.conf).
// Whatever it reads is in range, and what a save writes from it reads back
// as the same settings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "program/window_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tovlak::WindowConfig config;
    tovlak::parse_window_config(text, config);
    if (config.volume < 0 || config.volume > 100) __builtin_trap();

    tovlak::WindowConfig again;
    tovlak::parse_window_config(tovlak::format_window_config(config), again);
    if (!(again == config)) __builtin_trap();
    return 0;
}
