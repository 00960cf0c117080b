/*
 * Keys are pushed at once or scheduled for a later moment on the headless host, then read back
 * through read_key, read_console_char or wait_key_seconds. The demo_mode field decides whether
 * read_key waits for a real key or may draw one from the random generator. Time checks use
 * elapsed_ms, which the waits themselves move on.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/constants.h"
#include "game/read_key.h"
#include "headless_fixture.h"
#include "platform/console.h"
#include "platform/keyboard.h"

class KeyboardTest : public HeadlessTest {};

TEST_F(KeyboardTest, KeyCodesInAndOutOfDemoMode) {
    struct Case { int code; int16_t normal; };
    for (Case c : {Case{200, key_up}, Case{'a', 97}, Case{27, key_escape}, Case{196, key_f10}, Case{209, key_pgdn}}) {
        game.demo_mode = 0;
        host().push_keystroke(c.code);
        EXPECT_EQ(read_key(), c.normal);
        // In demo mode a real key comes back negated, 'a' as -97, which tells it from the drawn
        // keys, whose codes are positive.
        game.demo_mode = -1;
        host().push_keystroke(c.code);
        EXPECT_EQ(read_key(), -c.normal);
    }
}

TEST_F(KeyboardTest, ExtendedKeysArriveAsZeroThenScanCode) {
    // 200 is 128 + 72, so the scan code read second is the pushed code less 128.
    host().push_keystroke(200);
    EXPECT_EQ(read_console_char(), 0);
    EXPECT_EQ(read_console_char(), 72);
}

TEST_F(KeyboardTest, ReadKeyWaitsForAKeyOutsideDemoMode) {
    host().schedule_key(500, 'x');
    EXPECT_EQ(read_key(), 'x');
    EXPECT_GE(elapsed_ms(), 500);
}

// Each demonstration key is one draw of the generator: Space, Up and Down
// one time in eight each, no key the other five.
TEST_F(KeyboardTest, DemoKeysTakeOneDrawEachAndAreNoneFiveTimesInEight) {
    game.demo_mode = -1;
    std::map<int16_t, int> seen;
    const int n = 8000;
    for (int i = 0; i < n; ++i) {
        const uint32_t before = random_state();
        ++seen[read_key()];
        const uint32_t after = random_state();
        // Winding back and drawing once must reach the same state, which proves read_key made
        // exactly one draw. It also leaves the generator where read_key left it, so the sequence
        // goes on undisturbed.
        set_random_state(before);
        next_random();
        ASSERT_EQ(random_state(), after) << "draw " << i;
    }
    EXPECT_EQ(seen.size(), 4u);
    // Of 8000 draws about 5000 should give no key and 1000 each of the three keys, within 200
    // either way.
    EXPECT_NEAR(seen[0], n * 5 / 8, n / 40);
    for (int16_t key : {key_space, key_up, key_down}) EXPECT_NEAR(seen[key], n / 8, n / 40) << key;
    EXPECT_EQ(elapsed_ms(), 0);  // never waited
}

TEST_F(KeyboardTest, WaitKeySecondsResults) {
    struct Case { int code; int16_t result; };
    for (Case c : {Case{key_pgdn, 0}, Case{key_escape, key_escape}, Case{key_f10, key_f10}, Case{'q', 'q'}}) {
        int32_t start = elapsed_ms();
        // Scheduled from start, because the clock runs on from one case to the next.
        host().schedule_key(start + 300, c.code);
        EXPECT_EQ(wait_key_seconds(5), c.result) << c.code;
        EXPECT_LT(elapsed_ms() - start, 400) << "returned as soon as the key came";
    }
    int32_t start = elapsed_ms();
    // -1 means the time ran out; 0 is taken, being the result for PgDn.
    EXPECT_EQ(wait_key_seconds(2), -1);
    EXPECT_GE(elapsed_ms() - start, 2000);
}

TEST_F(KeyboardTest, WaitKeySecondsWithNoTimeTouchesNothing) {
    host().push_keystroke('k');
    uint64_t calls = key_waiting_calls();
    EXPECT_EQ(wait_key_seconds(0), -1);
    EXPECT_EQ(wait_key_seconds(-3), -1);
    // With no time to wait, the function must return before it even asks for a key, so the call
    // count stands still and 'k' stays buffered.
    EXPECT_EQ(key_waiting_calls(), calls);
    EXPECT_EQ(host().buffered_keystrokes(), 1u);
}

TEST_F(KeyboardTest, AKeyAlreadyWaitingIsReturnedAtOnce) {
    host().push_keystroke('z');
    int32_t start = elapsed_ms();
    EXPECT_EQ(wait_key_seconds(10), 'z');
    EXPECT_LT(elapsed_ms() - start, 2);
}

TEST_F(KeyboardTest, TheCharacter209IsTakenAsPgDn) {
    host().push_keystroke(0xD1);  // typed as a character, not an extended key
    EXPECT_EQ(wait_key_seconds(3), 0);
}
