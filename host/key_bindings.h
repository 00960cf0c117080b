#pragma once
// Keys the player moved: tovlak.conf may give each of the game's actions
// another key, named as SDL names scancodes ("key_slam = Right Ctrl"). The
// key named then gives that action's DOS keystroke, and the action's own key
// gives nothing, so the game, its recordings and replays see the same
// keystrokes whichever keys typed them.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_translation.h"

namespace tovlak {

enum class GameAction { up, down, slam, turn, call_tovlak, quit, next_page };
constexpr int game_action_count = 7;

struct GameActionKey {
    GameAction action;
    const char* conf_key;      // the line's name in tovlak.conf
    const char* default_name;  // the SDL scancode name of the default key
    int default_hid;           // and its USB HID usage
    KeyMeaning keystroke;      // what the action's key gives the console
};
const std::array<GameActionKey, game_action_count>& game_action_keys();

// Key names to USB HID usages (SDL scancodes); 0 for a name it does not know.
using ScancodeLookup = std::function<int(std::string_view name)>;

class KeyBindings {
public:
    // True when a binding decides what this key gives.
    bool decides(int hid) const;
    // What a key that decides gives (none for a key its action left).
    KeyMeaning meaning(int hid) const;
    bool empty() const { return moved_.empty(); }

    void bind(GameAction action, int hid);

private:
    struct Moved {
        GameAction action;
        int hid;
    };
    std::vector<Moved> moved_;
};

// Reads the key_* lines of a conf text. Each line that names no action of
// this list, or a key that lookup does not know, or a key that the window
// keeps for itself (F11, F12) or that the name entry needs to end (Enter,
// keypad Enter), adds one line to problems and leaves that action on its
// default key. Other lines are not this parser's.
KeyBindings parse_key_bindings(std::string_view text, const ScancodeLookup& lookup,
                               std::vector<std::string>& problems);

// What a key press in the window means once the bindings are applied: the
// break and the window's own keys first, then the bindings, then the usual
// translation. drop_text is set when the press was decided by a
// binding, so the text input the system sends for it must not also type.
KeyMeaning translate_bound_key(const KeyPress& key, const KeyBindings& bindings, bool& drop_text);

// The help text's lines on remapping keys.
std::string key_bindings_help();

}  // namespace tovlak
