#pragma once
// The PC keyboard's scan codes for the keys the console delivers as an
// extended key (the character 0, then the scan code), and the characters of
// the keys it delivers as plain characters. Keys are named by their USB HID
// usage id, the numbering SDL's scancodes follow. Every other layer takes
// these numbers from here (the game's key codes in platform/key_codes.h).

namespace tovlak {

// Scan codes of the extended keys; F1 to F9 are 59 to 67.
namespace scan {
enum : int {
    f1 = 59, f10 = 68, home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79,
    down = 80, page_down = 81, insert = 82, del = 83, f11 = 133, f12 = 134,
};
}  // namespace scan

// The characters of the keys that are not letters, digits or signs.
namespace ascii {
enum : int { backspace = 8, tab = 9, enter = 13, escape = 27, space = 32 };
}  // namespace ascii

// The key code a program reads for an extended key: 128 + its scan code.
constexpr int extended_key_code(int scan_code) { return 128 + scan_code; }
// The other way: the scan code of an extended key code, 0 for a character.
constexpr int scan_code_of(int key_code) { return key_code > 128 && key_code < 256 ? key_code - 128 : 0; }

namespace hid {
enum : int {
    c = 6,
    enter = 40, escape = 41, backspace = 42, tab = 43,
    f1 = 58, f10 = 67, f11 = 68, f12 = 69,
    pause = 72, insert = 73, home = 74, page_up = 75, del = 76, end = 77, page_down = 78,
    right = 79, left = 80, down = 81, up = 82,
    kp_enter = 88, kp_1 = 89, kp_9 = 97, kp_0 = 98, kp_period = 99,
};
}  // namespace hid

// The PC scan code of an extended key, or 0 when the key is not one.
int pc_scan_code(int hid_usage);
// The same for the keypad with Num Lock off, where it acts as the cursor
// block (keypad 8 is Up, keypad 3 is PgDn, keypad . is Del); 0 for others.
int pc_keypad_scan_code(int hid_usage);

}  // namespace tovlak
