/*
 * Feeds short config texts to the key-binding parser and checks what single key presses then mean.
 * Most tests follow one path: the text and a name lookup go into parse_key_bindings, and the
 * bindings it returns go with a key number through translate_bound_key, whose answer is compared
 * field by field. Problems with a line come back as strings in a vector, so a bad line can be
 * checked together with the bindings that survive it. The last test turns to the window settings,
 * which must carry the key lines through a save unchanged.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/key_bindings.h"
#include "host/pc_scan_codes.h"
#include "program/window_config.h"

using namespace tovlak;

namespace {
// A few of the names SDL gives its scancodes, as USB HID usages.
int lookup(std::string_view name) {
    // std::less<> lets find take the string_view as it is, without building a std::string.
    static const std::map<std::string, int, std::less<>> names{
        {"A", 4}, {"D", 7}, {"R", 21}, {"S", 22}, {"W", 26}, {"Space", 44}, {"Escape", 41},
        {"Left", hid::left}, {"Right", hid::right}, {"Up", hid::up}, {"Down", hid::down},
        {"PageDown", hid::page_down}, {"F11", hid::f11}, {"F12", hid::f12}, {"Right Ctrl", 228},
        {"Return", hid::enter}, {"Keypad Enter", hid::kp_enter},
    };
    auto it = names.find(name);
    // Zero stands for an unknown name, so no entry in the table may have the value 0. "Nowhere"
    // takes this way and ends as the "no key of that name" problem.
    return it == names.end() ? 0 : it->second;
}

KeyMeaning press(const KeyBindings& b, int hid, bool& drop) {
    KeyPress k;
    k.hid = hid;
    return translate_bound_key(k, b, drop);
}

// The tests fill this by position, so the order of the fields matters: {stroke, 0, 75, true} is a
// keystroke with no character, scan code 75, and the key's own text dropped.
struct Given {
    KeyAction action;
    int ascii, scan;
    bool drop;
};
Given given(const KeyBindings& b, int hid) {
    // Starts false, so a true in the result can only have been set by the translation.
    bool drop = false;
    KeyMeaning m = press(b, hid, drop);
    return {m.action, m.ascii, m.scan, drop};
}
void expect_gives(const KeyBindings& b, int hid, Given want) {
    Given got = given(b, hid);
    EXPECT_EQ(got.action, want.action) << "key " << hid;
    EXPECT_EQ(got.ascii, want.ascii) << "key " << hid;
    EXPECT_EQ(got.scan, want.scan) << "key " << hid;
    EXPECT_EQ(got.drop, want.drop) << "key " << hid;
}
constexpr KeyAction stroke = KeyAction::keystroke, none = KeyAction::none;
}  // namespace

TEST(KeyBindings, AMovedActionGoesWithItsKeyAndLeavesItsOwnKeyEmpty) {
    std::vector<std::string> problems;
    // The text also mixes spacing: an indented line, one without spaces around the equals sign and
    // one ending in \r\n must all parse, and the fullscreen line must raise no problem.
    KeyBindings b = parse_key_bindings(
        "fullscreen = yes\nkey_slam = Right Ctrl\n  key_up=W\r\nkey_down = S\nkey_tovlak = D\n"
        "key_turn = A\nkey_quit = Space\nkey_next_page = Right\n",
        lookup, problems);
    EXPECT_TRUE(problems.empty());
    expect_gives(b, 228, {stroke, 0, 75, true});        // Right Ctrl slams
    expect_gives(b, hid::left, {none, 0, 0, true});     // Left no longer does
    expect_gives(b, 26, {stroke, 0, 72, true});         // W is Up, and types no w
    expect_gives(b, hid::up, {none, 0, 0, true});
    expect_gives(b, 22, {stroke, 0, 80, true});
    expect_gives(b, 7, {stroke, 'r', 0, true});         // D calls a Tovlak
    expect_gives(b, 21, {none, 0, 0, true});            // and R types nothing
    expect_gives(b, 4, {stroke, ' ', 0, true});
    expect_gives(b, 44, {stroke, 27, 0, true});         // Space quits: the binding wins over turn's own key
    expect_gives(b, hid::escape, {none, 0, 0, true});
    expect_gives(b, hid::right, {stroke, 0, 81, true});
    expect_gives(b, hid::page_down, {none, 0, 0, true});
    // Keys no binding names are as always; the break and the window's keys stay.
    expect_gives(b, hid::enter, {stroke, 13, 0, false});
    expect_gives(b, 5, {none, 0, 0, false});  // B: its text types it
    // Built by hand because press() sets only the key number and this case needs Ctrl as well.
    KeyPress ctrl_c;
    ctrl_c.hid = hid::c;
    ctrl_c.ctrl = true;
    bool drop = false;
    EXPECT_EQ(translate_bound_key(ctrl_c, b, drop).action, KeyAction::break_key);
}

TEST(KeyBindings, WithoutBindingsEveryKeyGivesWhatItAlwaysGave) {
    std::vector<std::string> problems;
    KeyBindings b = parse_key_bindings("fullscreen = no\nvolume = 20\n# key_slam = A\n", lookup, problems);
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(problems.empty());
    // translate_key, which knows no bindings, is the yardstick for each key number from 0 to 255.
    for (int hid = 0; hid < 256; ++hid) {
        KeyPress k;
        k.hid = hid;
        KeyMeaning usual = translate_key(k);
        Given got = given(b, hid);
        EXPECT_EQ(got.action, usual.action);
        EXPECT_EQ(got.ascii, usual.ascii);
        EXPECT_EQ(got.scan, usual.scan);
        EXPECT_FALSE(got.drop);
    }
}

// Each bad line is followed by a good one, to show that parsing goes on after a problem. The
// expected text is searched for as a part of the message, so some cases give only its tail.
TEST(KeyBindings, ABadLineGivesOneProblemAndTheDefaultStays) {
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"key_slam = Nowhere", "\"key_slam = Nowhere\": no key of that name; slam stays on Left"},
        {"key_slam =", "\"key_slam =\": no key named; slam stays on Left"},
        {"key_slam", "\"key_slam\": no key named; slam stays on Left"},
        {"key_jump = Space", "\"key_jump = Space\": no action of that name"},
        {"key_turn = F12", "\"key_turn = F12\": the window keeps that key for itself; turn stays on Space"},
        {"key_next_page = F11", "the window keeps that key for itself; next_page stays on PageDown"},
        // Enter must end the name entry whatever the bindings.
        {"key_turn = Return", "\"key_turn = Return\": the name entry needs that key to end; turn stays on Space"},
        {"key_quit = Keypad Enter", "the name entry needs that key to end; quit stays on Escape"},
        {"key_slam = \x1b]0;x\x07", "\"key_slam = \\x1b]0;x\\x07\": no key of that name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        KeyBindings b = parse_key_bindings(std::string(c.line) + "\nkey_up = W\n", lookup, problems);
        // Must be an ASSERT, since the next lines read problems[0].
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
        EXPECT_EQ(problems[0].find('\n'), std::string::npos) << "one line";
        expect_gives(b, hid::left, {stroke, 0, 75, false});
        expect_gives(b, hid::enter, {stroke, 13, 0, false});
        expect_gives(b, 26, {stroke, 0, 72, true});  // the good line still counts
    }
}

TEST(KeyBindings, TheLaterOfTwoLinesForOneActionCounts) {
    std::vector<std::string> problems;
    KeyBindings b = parse_key_bindings("key_slam = A\nkey_slam = D\n", lookup, problems);
    expect_gives(b, 7, {stroke, 0, 75, true});
    // A was named only by the line that lost, so it counts as unbound: no action, and its text is
    // not dropped.
    expect_gives(b, 4, {none, 0, 0, false});
}

TEST(KeyBindings, HelpNamesEveryActionWithItsDefaultKey) {
    std::string help = key_bindings_help();
    for (const char* line : {"key_up = Up", "key_down = Down", "key_slam = Left", "key_turn = Space",
                             "key_tovlak = R", "key_quit = Escape", "key_next_page = PageDown"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

TEST(WindowConfig, SavingKeepsThePlayersOtherLines) {
    WindowConfig config;
    parse_window_config("# TOVLAK remembers these between runs.\nfullscreen = yes\n# my keys\n"
                        "key_slam = Right Ctrl\nvolume = 20\n",
                        config);
    config.fullscreen = false;
    std::string text = format_window_config(config);
    // The settings come first, with volume moved up beside fullscreen, and the other lines follow
    // in their old order. The heading appears once: were it kept among the player's lines, each
    // save would add another.
    EXPECT_EQ(text, "# TOVLAK remembers these between runs.\nfullscreen = no\nvolume = 20\n"
                    "# my keys\nkey_slam = Right Ctrl\n");
    WindowConfig again;
    parse_window_config(text, again);
    EXPECT_EQ(again, config) << "a second save writes the same file";
}
