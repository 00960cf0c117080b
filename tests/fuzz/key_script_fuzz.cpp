// Feeds arbitrary text to the parser of a headless run's keys file. A
// refusal always says why; every keystroke it accepts has a time that is
// not negative and a key the host can deliver.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tovlak::ScriptedKey> keys;
    std::string error;
    if (!tovlak::parse_key_script(text, keys, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const tovlak::ScriptedKey& k : keys) {
        if (k.at_ms < 0) __builtin_trap();
        // A character, an extended key (128 + scan code) or the break key.
        if (k.code != -1 && (k.code < 1 || k.code > 255)) __builtin_trap();
    }
    return 0;
}
