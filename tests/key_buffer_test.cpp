/*
 * Keystrokes go in whole through push and come out one character at a time through read_char, so
 * an extended key takes two reads. Capacity, size and taking back count keystrokes, not
 * characters.
 */
#include <gtest/gtest.h>

#include "host/key_buffer.h"

using tovlak::KeyBuffer;

TEST(KeyBuffer, ExtendedKeysReadAsZeroThenScanCodeInOrder) {
    KeyBuffer b;
    ASSERT_TRUE(b.push('a', 0));
    ASSERT_TRUE(b.push(0, 72));
    ASSERT_TRUE(b.push(27, 0));
    EXPECT_EQ(b.read_char(), 'a');
    EXPECT_EQ(b.read_char(), 0);
    EXPECT_FALSE(b.empty()) << "the scan code still waits";
    EXPECT_EQ(b.read_char(), 72);
    EXPECT_EQ(b.read_char(), 27);
    EXPECT_TRUE(b.empty());
    // Empty reads give -1, since 0 already announces an extended key.
    EXPECT_EQ(b.read_char(), -1);
}

TEST(KeyBuffer, HoldsFifteenKeystrokesAndDropsLaterOnes) {
    KeyBuffer b;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(b.push(0, 60 + i)) << i;  // extended keys count once each
    // Full means fifteen keystrokes, although these will read as thirty characters; the refused
    // one must not disturb those held.
    EXPECT_FALSE(b.push('x', 0));
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(b.read_char(), 0);
        EXPECT_EQ(b.read_char(), 60 + i);
    }
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(b.push('y', 0)) << "room again once read";
}

TEST(KeyBuffer, TakesBackOnlyTheNewestKeystrokeWholeAndUnread) {
    KeyBuffer b;
    b.push(0, 80);
    b.push('a', 0);
    EXPECT_FALSE(b.take_back_newest(0, 80)) << "not the newest";
    EXPECT_TRUE(b.take_back_newest('a', 0));
    // One keystroke is left, though it still holds two characters, 0 and 80.
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b.read_char(), 0);
    EXPECT_FALSE(b.take_back_newest(0, 80)) << "its scan code is still to be read";
    EXPECT_EQ(b.read_char(), 80);
    EXPECT_TRUE(b.empty());
}
