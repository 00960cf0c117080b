/*
 * Key names turn into codes through key_code_for_name, and parse_key_script turns lines of a time
 * and a key into ScriptedKey entries, or fails with an error that names the line.
 */
#include <gtest/gtest.h>

#include "game/constants.h"
#include "hosts/headless/key_script.h"

using tovlak::ScriptedKey;

TEST(KeyScript, NamesBecomeKeyCodes) {
    struct Case { const char* name; int code; };
    for (Case c : {Case{"Up", key_up}, Case{"Down", key_down}, Case{"Left", key_left}, Case{"Right", 205},
                   Case{"Space", key_space}, Case{"Enter", key_enter}, Case{"Esc", key_escape},
                   Case{"Backspace", key_backspace}, Case{"Del", key_del}, Case{"PgDn", key_pgdn},
                   Case{"F10", key_f10}, Case{"Break", -1},
                   Case{"a", 'a'}, Case{"R", 'R'}, Case{"#", '#'}, Case{"Nope", 0}, Case{"ab", 0}}) {
        // 0 means an unknown name, and Break has -1 to itself. A single character is its own code
        // with its case kept, while "ab" is neither a name nor one character.
        EXPECT_EQ(tovlak::key_code_for_name(c.name), c.code) << c.name;
    }
}

TEST(KeyScript, ParsesLinesCommentsAndBlankLines) {
    std::vector<ScriptedKey> keys;
    std::string error;
    // A # in the key's place is the key itself, as in "300 #"; at the start of a line or after the
    // key it begins a comment.
    ASSERT_TRUE(tovlak::parse_key_script("# start\n\n100 Up\n  250 x   # a letter\n300 #\n", keys, error))
        << error;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].at_ms, 100);
    EXPECT_EQ(keys[0].code, key_up);
    EXPECT_EQ(keys[1].code, 'x');
    EXPECT_EQ(keys[2].code, '#');
}

TEST(KeyScript, BadLinesAreNamed) {
    struct Case { const char* text; const char* line; };
    // Lines count from 1. The cases are a time that is no number, a missing key, an unknown name,
    // two keys on one line and a negative time.
    for (Case c : {Case{"100 Up\nsoon Up\n", "line 2"}, Case{"100\n", "line 1"},
                   Case{"1 Up\n2 Down\n3 Warp\n", "line 3"}, Case{"5 Up Down\n", "line 1"},
                   Case{"-5 Up\n", "line 1"}}) {
        std::vector<ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(tovlak::parse_key_script(c.text, keys, error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << error;
    }
}
