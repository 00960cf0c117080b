/*
 * Checks the tables and rules that turn a key press into what the game reads, with no window and
 * no SDL events. Key presses are built by hand from usage ids and modifier flags, then passed to
 * translate_key, which answers with an action and, for a keystroke, a character or a scan code.
 * Typed text takes a separate path through cp437_from_utf8. Several cases hold the two paths
 * apart, so that a key that types gives nothing on the first.
 */
#include <gtest/gtest.h>

#include "host/key_translation.h"
#include "host/pc_scan_codes.h"

using namespace tovlak;

namespace {
// USB HID usage ids, as SDL numbers its scancodes.
enum Hid {
    a = 4, c = 6, one = 30, enter = 40, escape = 41, backspace = 42, tab = 43, space = 44,
    f1 = 58, f2 = 59, f3 = 60, f4 = 61, f5 = 62, f6 = 63, f7 = 64, f8 = 65, f9 = 66, f10 = 67, f11 = 68,
    f12 = 69, pause_key = 72, insert = 73, home = 74, page_up = 75, del = 76, end = 77, page_down = 78,
    right = 79, left = 80, down = 81, up = 82, kp_enter = 88, kp_1 = 89, kp_2 = 90, kp_3 = 91, kp_4 = 92,
    kp_5 = 93, kp_6 = 94, kp_7 = 95, kp_8 = 96, kp_9 = 97, kp_0 = 98, kp_period = 99,
};

// Num Lock is on unless a test turns it off, so a keypad key made here counts as a digit key.
// Tests set the other modifiers on the result.
KeyPress press(int hid) {
    KeyPress k;
    k.hid = hid;
    k.num_lock = true;
    return k;
}
}  // namespace

TEST(PcScanCodes, ExtendedKeysGiveThePcScanCodes) {
    struct Case { int hid; int scan; };
    // The codes follow no single formula: f1 to f10 give their usage id plus one (58 gives 59, 67
    // gives 68), but f11, id 68, gives 133.
    const Case cases[] = {
        {f1, 59}, {f2, 60}, {f3, 61}, {f4, 62}, {f5, 63}, {f6, 64}, {f7, 65}, {f8, 66}, {f9, 67},
        {f10, 68}, {f11, 133}, {f12, 134}, {up, 72}, {left, 75}, {right, 77}, {down, 80},
        {page_up, 73}, {page_down, 81}, {home, 71}, {end, 79}, {insert, 82}, {del, 83},
    };
    for (const auto& k : cases) EXPECT_EQ(pc_scan_code(k.hid), k.scan) << "HID usage " << k.hid;
    // Zero means the key has no extended code. kp_8 is among them because this function sees only
    // the id, not Num Lock; the cursor meaning of the keypad comes from translate_key.
    for (int hid : {a, c, one, enter, escape, space, pause_key, kp_8}) EXPECT_EQ(pc_scan_code(hid), 0) << hid;
}

TEST(PcScanCodes, KeypadWithoutNumLockIsTheCursorBlock) {
    struct Case { int hid; int scan; };
    const Case cases[] = {
        {kp_8, 72}, {kp_4, 75}, {kp_6, 77}, {kp_2, 80}, {kp_9, 73}, {kp_3, 81},
        {kp_7, 71}, {kp_1, 79}, {kp_0, 82}, {kp_period, 83}, {kp_5, 0},
    };
    for (const auto& k : cases) {
        KeyPress off = press(k.hid);
        off.num_lock = false;
        KeyMeaning m = translate_key(off);
        EXPECT_EQ(m.scan, k.scan) << k.hid;
        // With Num Lock on the keypad types digits through text input.
        EXPECT_EQ(translate_key(press(k.hid)).action, KeyAction::none) << k.hid;
    }
}

TEST(KeyTranslation, ConsoleKeys) {
    struct Case { KeyPress key; KeyAction action; int ascii; int scan; };
    KeyPress ctrl_c = press(c);
    ctrl_c.ctrl = true;
    KeyPress ctrl_break = press(pause_key);
    ctrl_break.ctrl = true;
    KeyPress alt_enter = press(enter);
    alt_enter.alt = true;
    // Copies keep the variants apart: the repeat flag set here does not reach ctrl_alt_enter,
    // which is made from alt_enter later. A repeated Alt+Enter must do nothing, or holding the
    // keys would flip the window back and forth, while a held arrow goes on giving keystrokes.
    KeyPress alt_enter_repeat = alt_enter;
    alt_enter_repeat.repeat = true;
    KeyPress held_up = press(up);
    held_up.repeat = true;
    KeyPress ctrl_alt_enter = alt_enter;
    ctrl_alt_enter.ctrl = true;
    const Case cases[] = {
        {press(enter), KeyAction::keystroke, 13, 0},
        {press(kp_enter), KeyAction::keystroke, 13, 0},
        {press(escape), KeyAction::keystroke, 27, 0},
        {press(backspace), KeyAction::keystroke, 8, 0},
        {press(tab), KeyAction::keystroke, 9, 0},
        {press(f10), KeyAction::keystroke, 0, 68},
        {press(page_down), KeyAction::keystroke, 0, 81},
        {held_up, KeyAction::keystroke, 0, 72},
        {ctrl_c, KeyAction::break_key, 0, 0},
        {ctrl_break, KeyAction::break_key, 0, 0},
        {press(f11), KeyAction::toggle_fullscreen, 0, 0},
        {alt_enter, KeyAction::toggle_fullscreen, 0, 0},
        {ctrl_alt_enter, KeyAction::toggle_fullscreen, 0, 0},
        {alt_enter_repeat, KeyAction::none, 0, 0},
        {press(f12), KeyAction::screenshot, 0, 0},
        // Printable keys come from text input only, so none is delivered twice.
        {press(a), KeyAction::none, 0, 0},
        {press(space), KeyAction::none, 0, 0},
        {press(c), KeyAction::none, 0, 0},
    };
    for (const auto& k : cases) {
        KeyMeaning m = translate_key(k.key);
        EXPECT_EQ(m.action, k.action) << "HID usage " << k.key.hid;
        // The zeros in the rows for other actions only fill the table and are not compared.
        if (k.action == KeyAction::keystroke) {
            EXPECT_EQ(m.ascii, k.ascii) << k.key.hid;
            EXPECT_EQ(m.scan, k.scan) << k.key.hid;
        }
    }
}

TEST(KeyTranslation, TextBecomesCodePage437) {
    // The vector stands in parentheses because the macro would otherwise split it at its commas.
    EXPECT_EQ(cp437_from_utf8("Ab r~"), (std::vector<int>{'A', 'b', ' ', 'r', '~'}));
    EXPECT_EQ(cp437_from_utf8("\xC3\xA4\xC3\x9C\xC3\xA9\xC3\x9F"), (std::vector<int>{0x84, 0x9A, 0x82, 0xE1}));  // äÜéß
    EXPECT_EQ(cp437_from_utf8("\xE2\x82\xAC"), std::vector<int>{}) << "the euro sign is not in the set";
    EXPECT_EQ(cp437_from_utf8("\x7F\x01x"), std::vector<int>{'x'}) << "control characters are dropped";
    EXPECT_EQ(cp437_from_utf8("\xC3"), std::vector<int>{}) << "a cut-off sequence gives nothing";
    // A character outside the set is skipped with all four of its bytes, and reading goes on at
    // the y.
    EXPECT_EQ(cp437_from_utf8("\xF0\x9F\x98\x80y"), std::vector<int>{'y'});
}
