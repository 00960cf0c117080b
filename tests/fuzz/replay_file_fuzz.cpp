// Feeds arbitrary text to the replay parser. Whatever it accepts must be a
// replay the harness can play: a known adapter, key codes of one byte and
// call indices that never go backwards.

#include <cstddef>
#include <cstdint>
#include <string>

#include "program/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ReplayFile replay;
    std::string error;
    if (!parse_replay(text, replay, error)) {
        if (error.empty()) __builtin_trap();   // a refusal always says why
        return 0;
    }
    if (replay.adapter != "vga" && replay.adapter != "ega" && replay.adapter != "cga") __builtin_trap();
    for (size_t i = 0; i < replay.keys.size(); ++i) {
        if (replay.keys[i].code < 1 || replay.keys[i].code > 255) __builtin_trap();
        if (i > 0 && replay.keys[i].call_index < replay.keys[i - 1].call_index) __builtin_trap();
    }
    return 0;
}
