// A held key in the window repeats at the PC keyboard's pace, only the key
// pressed last repeats, and a repeat waits while an earlier one of the same
// keystroke is unread; the system's own repeats type nothing.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "host/key_buffer.h"
#include "host/pc_scan_codes.h"
#include "hosts/sdl/held_keys.h"
#include "hosts/sdl/sdl_host.h"

using namespace tovlak;

namespace {
const PadKeystroke down{0, scan::down}, up{0, scan::up}, letter_a{'a', 0};
constexpr int key_down = SDL_SCANCODE_DOWN, key_up = SDL_SCANCODE_UP, key_a = SDL_SCANCODE_A;

// The repeats advance gives at each moment, one call a millisecond.
std::vector<int64_t> repeat_moments(HeldKeys& held, int64_t from_ms, int64_t to_ms) {
    std::vector<int64_t> at;
    for (int64_t ms = from_ms; ms <= to_ms; ++ms) {
        std::vector<PadKeystroke> out;
        held.advance(ms * 1000, out);
        for (size_t i = 0; i < out.size(); ++i) at.push_back(ms);
    }
    return at;
}
}  // namespace

TEST(HeldKeys, RepeatAfterHalfASecondThenAboutElevenASecond) {
    HeldKeys held;
    held.press(key_down, 0);
    held.set_keystrokes(key_down, {down});
    const std::vector<int64_t> at = repeat_moments(held, 0, 1500);
    // 500 ms, then every 91.7 ms: 500, 592, 684, ... 1417.
    ASSERT_EQ(at.size(), 11u);
    EXPECT_EQ(at.front(), 500);
    EXPECT_EQ(at[1], 592);
    EXPECT_EQ(at.back(), 1418);
    EXPECT_EQ(held.next_repeat_us(), 1'509'173);
}

TEST(HeldKeys, LettingGoStopsAtOnceAndTheLastKeyPressedRepeats) {
    HeldKeys held;
    held.press(key_down, 0);
    held.set_keystrokes(key_down, {down});
    held.press(key_up, 300'000);  // Up pressed while Down is held: Up repeats
    held.set_keystrokes(key_up, {up});
    std::vector<PadKeystroke> out;
    held.advance(799'000, out);
    EXPECT_TRUE(out.empty()) << "Up's delay runs from its own press";
    held.advance(800'000, out);
    EXPECT_EQ(out, std::vector<PadKeystroke>{up});
    EXPECT_TRUE(held.release(key_down).empty()) << "letting go of the older key changes nothing";
    out.clear();
    held.advance(900'000, out);
    EXPECT_EQ(out, std::vector<PadKeystroke>{up});
    EXPECT_EQ(held.release(key_up), std::vector<PadKeystroke>{up}) << "what the key let go repeated";
    EXPECT_EQ(held.next_repeat_us(), INT64_MAX);
    EXPECT_TRUE(repeat_moments(held, 900, 3000).empty());
}

TEST(HeldKeys, ALateLookGivesOneRepeatNotTheOnesMissed) {
    HeldKeys held;
    held.press(key_a, 0);
    held.set_keystrokes(key_a, {letter_a});
    std::vector<PadKeystroke> out;
    held.advance(2'000'000, out);
    EXPECT_EQ(out, std::vector<PadKeystroke>{letter_a});
    EXPECT_GT(held.next_repeat_us(), 2'000'000);
    // A key whose keystrokes are not known (no text came) repeats nothing.
    held.press(key_up, 0);
    out.clear();
    held.advance(5'000'000, out);
    EXPECT_TRUE(out.empty());
}

TEST(UnreadRepeats, ARepeatWaitsWhileTheLastOneOfItsKeystrokeIsUnread) {
    KeyBuffer buffer;
    UnreadRepeats unread;
    uint64_t entered = 0;
    auto repeat = [&](const PadKeystroke& k) {
        const uint64_t read = entered - buffer.size();
        if (!unread.may_enter(k, read) || !buffer.push(k.ascii, k.scan)) return false;
        unread.entered(k, entered++);
        return true;
    };
    auto press = [&](const PadKeystroke& k) { entered += buffer.push(k.ascii, k.scan); };
    press(down);
    EXPECT_TRUE(repeat(down));
    EXPECT_FALSE(repeat(down)) << "the first repeat is still unread";
    EXPECT_TRUE(repeat(up)) << "another keystroke's repeat is its own";
    press(down);  // a press always enters
    EXPECT_EQ(buffer.size(), 4u);
    // Reading the press leaves the repeat unread; reading that frees it.
    buffer.read_char();
    buffer.read_char();
    EXPECT_FALSE(repeat(down));
    buffer.read_char();
    buffer.read_char();
    EXPECT_TRUE(repeat(down));

    // Let go, the newest repeat still unread goes back out of the buffer;
    // one behind a later keystroke, or a press, stays.
    const size_t before = buffer.size();
    EXPECT_TRUE(unread.take_back(down, entered - 1));
    EXPECT_TRUE(buffer.take_back_newest(down.ascii, down.scan));
    --entered;
    EXPECT_EQ(buffer.size(), before - 1);
    EXPECT_TRUE(unread.may_enter(down, entered - buffer.size())) << "forgotten";
    // Up's repeat, still unread, is now behind a press.
    press(letter_a);
    EXPECT_FALSE(unread.take_back(up, entered - 1)) << "the newest keystroke is a press";
    EXPECT_FALSE(buffer.take_back_newest(up.ascii, up.scan));
    EXPECT_FALSE(unread.may_enter(up, entered - buffer.size()));
}

namespace {
void push_event(Uint32 type, SDL_Scancode scancode, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
}
void push_text(const char* text) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strncpy(t.text.text, text, sizeof t.text.text - 1);
    SDL_PushEvent(&t);
}
}  // namespace

// The system's repeats (SDL's repeat flag) are dropped with the text they
// type: a held Down or a held letter gives only its press until the
// window's own repeat is due.
TEST(SdlHeldKeys, TheSystemsRepeatsTypeNothing) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlHostSettings settings;
    settings.volume = 0;
    SdlHost sdl(settings);
    std::string error;
    ASSERT_TRUE(sdl.start(error)) << error;
    push_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN, false);
    for (int i = 0; i < 20; ++i) push_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN, true);
    push_event(SDL_KEYUP, SDL_SCANCODE_DOWN, false);
    push_event(SDL_KEYDOWN, SDL_SCANCODE_A, false);
    push_text("a");
    for (int i = 0; i < 20; ++i) {
        push_event(SDL_KEYDOWN, SDL_SCANCODE_A, true);
        push_text("a");
    }
    push_event(SDL_KEYUP, SDL_SCANCODE_A, false);
    push_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, false);
    push_event(SDL_KEYUP, SDL_SCANCODE_ESCAPE, false);
    std::vector<int> read;
    while (sdl.key_waiting()) read.push_back(sdl.read_char());
    EXPECT_EQ(read, (std::vector<int>{0, scan::down, 'a', 27}));
}
