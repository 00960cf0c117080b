/*
 * Lets a conf text move game actions to other keys and applies that to key presses. One table ties
 * each action to its conf name, default key and keystroke, and the parser, the lookups and the
 * help text all read it. Parsing yields a KeyBindings that holds only the moved actions;
 * translate_bound_key then consults it at each press, asking decides before meaning.
 */
#include "host/key_bindings.h"

#include "toolbox/escaped_text.h"
#include "host/pc_scan_codes.h"

namespace tovlak {

namespace {
constexpr int hid_r = 21, hid_space = 44;

// Carriage returns go only from the end, so lines ending in CR LF read like the others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const GameActionKey* action_of_conf_key(std::string_view key) {
    for (const GameActionKey& a : game_action_keys())
        if (key == a.conf_key) return &a;
    return nullptr;
}

// The action's value is the index, so the table's rows must stay in the order of the GameAction
// enumerators.
const GameActionKey& info(GameAction action) { return game_action_keys()[static_cast<int>(action)]; }
}  // namespace

const std::array<GameActionKey, game_action_count>& game_action_keys() {
    static const std::array<GameActionKey, game_action_count> keys{{
        {GameAction::up, "key_up", "Up", hid::up, {KeyAction::keystroke, 0, scan::up}},
        {GameAction::down, "key_down", "Down", hid::down, {KeyAction::keystroke, 0, scan::down}},
        {GameAction::slam, "key_slam", "Left", hid::left, {KeyAction::keystroke, 0, scan::left}},
        {GameAction::turn, "key_turn", "Space", hid_space, {KeyAction::keystroke, ascii::space, 0}},
        {GameAction::call_tovlak, "key_tovlak", "R", hid_r, {KeyAction::keystroke, 'r', 0}},
        {GameAction::quit, "key_quit", "Escape", hid::escape, {KeyAction::keystroke, ascii::escape, 0}},
        {GameAction::next_page, "key_next_page", "PageDown", hid::page_down, {KeyAction::keystroke, 0, scan::page_down}},
    }};
    return keys;
}

// An action has at most one entry, so the last valid line for it wins. Two actions may share a
// key; meaning then gives the one that was bound first.
void KeyBindings::bind(GameAction action, int hid) {
    for (Moved& m : moved_)
        if (m.action == action) {
            m.hid = hid;
            return;
        }
    moved_.push_back({action, hid});
}

// Both ends of a move count: with key_slam = Right Ctrl, Right Ctrl and Left are each decided
// here.
bool KeyBindings::decides(int hid) const {
    for (const Moved& m : moved_)
        if (m.hid == hid || info(m.action).default_hid == hid) return true;
    return false;
}

// With key_up = Down alone, Down gives the up keystroke and Up gives nothing; adding key_down = Up
// swaps the two.
KeyMeaning KeyBindings::meaning(int hid) const {
    // A key given to an action gives it, even when it was another action's.
    for (const Moved& m : moved_)
        if (m.hid == hid) return info(m.action).keystroke;
    // A default key whose action was moved away gives its own action only
    // if that action stayed; one moved away gives nothing.
    for (const GameActionKey& a : game_action_keys()) {
        if (a.default_hid != hid) continue;
        bool moved = false;
        for (const Moved& m : moved_) moved = moved || m.action == a.action;
        if (!moved) return a.keystroke;
    }
    // The result is also empty for a key that no binding or default names, so callers ask decides
    // first.
    return {};
}

KeyBindings parse_key_bindings(std::string_view text, const ScancodeLookup& lookup,
                               std::vector<std::string>& problems) {
    KeyBindings bindings;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.substr(0, 4) != "key_") continue;
        size_t eq = line.find('=');
        std::string_view key = trim(line.substr(0, eq));
        // A line without an equals sign is all key and no name, so it is reported below as naming
        // no key.
        std::string_view name = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(eq + 1));
        const GameActionKey* action = action_of_conf_key(key);
        auto problem = [&](const std::string& why) {
            std::string msg = "tovlak.conf: \"" + escaped(line) + "\": " + why;
            if (action) msg += "; " + std::string(key.substr(4)) + " stays on " + action->default_name;
            problems.push_back(msg);
        };
        if (!action) {
            problem("no action of that name (key_up, key_down, key_slam, key_turn, key_tovlak, key_quit, key_next_page)");
            continue;
        }
        if (name.empty()) {
            problem("no key named");
            continue;
        }
        // A binding is made only when every test passes; a refused line leaves the bindings as
        // they were.
        int hid = lookup(name);
        if (hid <= 0) problem("no key of that name");
        else if (hid == hid::f11 || hid == hid::f12) problem("the window keeps that key for itself");
        else if (hid == hid::enter || hid == hid::kp_enter) problem("the name entry needs that key to end");
        else bindings.bind(action->action, hid);
    }
    return bindings;
}

KeyMeaning translate_bound_key(const KeyPress& key, const KeyBindings& bindings, bool& drop_text) {
    drop_text = false;
    KeyMeaning usual = translate_key(key);
    // These come before the bindings, so no conf line can take them away, and drop_text stays
    // false.
    if (usual.action == KeyAction::break_key || usual.action == KeyAction::toggle_fullscreen ||
        usual.action == KeyAction::screenshot)
        return usual;
    if (!bindings.decides(key.hid)) return usual;
    // Set even when the key now gives nothing: once turn has moved to T, the text input for Space
    // must not still type a space.
    drop_text = true;
    return bindings.meaning(key.hid);
}

std::string key_bindings_help() {
    std::string text =
        "Keys: tovlak.conf may move an action to another key, named as SDL names\n"
        "scancodes, one line each (the action's own key then gives nothing):\n";
    for (const GameActionKey& a : game_action_keys())
        text += "  " + std::string(a.conf_key) + " = " + a.default_name + "\n";
    return text;
}

}  // namespace tovlak
