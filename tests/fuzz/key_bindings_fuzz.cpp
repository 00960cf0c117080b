// Feeds arbitrary text to the parser of the key lines of tovlak.conf. Each
// problem is one line of its own, never more problems than key lines, and
// every key then gives one of the actions' keystrokes, nothing, or what it
// gives without bindings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_bindings.h"

namespace {
// Single letters are keys (A is 4, as SDL numbers them), as are F11 and F12.
int lookup(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return 4 + (name[0] - 'A');
    if (name == "F11") return 68;
    if (name == "F12") return 69;
    return 0;
}

bool is_action_keystroke(const tovlak::KeyMeaning& m) {
    for (const auto& a : tovlak::game_action_keys())
        if (a.keystroke.action == m.action && a.keystroke.ascii == m.ascii && a.keystroke.scan == m.scan) return true;
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    tovlak::KeyBindings b = tovlak::parse_key_bindings(text, lookup, problems);
    size_t key_lines = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.substr(0, 4) == "key_") ++key_lines;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    if (problems.size() > key_lines) __builtin_trap();
    for (const std::string& p : problems)
        if (p.find('\n') != std::string::npos) __builtin_trap();
    for (int hid = 0; hid < 256; ++hid) {
        tovlak::KeyPress k;
        k.hid = hid;
        bool drop = false;
        tovlak::KeyMeaning m = tovlak::translate_bound_key(k, b, drop);
        tovlak::KeyMeaning usual = tovlak::translate_key(k);
        bool same = m.action == usual.action && m.ascii == usual.ascii && m.scan == usual.scan;
        if (!same && m.action != tovlak::KeyAction::none && !is_action_keystroke(m)) __builtin_trap();
        if (!drop && !same) __builtin_trap();
    }
    return 0;
}
