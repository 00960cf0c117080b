/*
 * Turns one key press into its meaning by tests whose order matters. Alt+Enter must be caught
 * before plain Enter becomes character 13, and F11 and F12 before the scan code lookup, which
 * knows them too.
 */
#include "host/key_translation.h"

#include "host/pc_scan_codes.h"

namespace tovlak {

namespace {
KeyMeaning stroke(int ascii, int scan = 0) { return {KeyAction::keystroke, ascii, scan}; }
}  // namespace

KeyMeaning translate_key(const KeyPress& k) {
    if (k.ctrl && (k.hid == hid::c || k.hid == hid::pause)) return {KeyAction::break_key, 0, 0};
    if (k.hid == hid::f11 || (k.alt && (k.hid == hid::enter || k.hid == hid::kp_enter))) {
        // A held key must not flip the window back and forth.
        return {k.repeat ? KeyAction::none : KeyAction::toggle_fullscreen, 0, 0};
    }
    if (k.hid == hid::f12) return {k.repeat ? KeyAction::none : KeyAction::screenshot, 0, 0};
    switch (k.hid) {
    case hid::enter:
    case hid::kp_enter: return stroke(ascii::enter);
    case hid::escape: return stroke(ascii::escape);
    case hid::backspace: return stroke(ascii::backspace);
    case hid::tab: return stroke(ascii::tab);
    default: break;
    }
    if (int scan = pc_scan_code(k.hid)) return stroke(0, scan);
    if (!k.num_lock)
        if (int scan = pc_keypad_scan_code(k.hid)) return stroke(0, scan);
    // Letters and digits end here with an empty meaning, as do the keypad's digits while Num Lock
    // is on.
    return {};
}

}  // namespace tovlak
