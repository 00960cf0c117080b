/*
 * Checks the speaker code through the log of port writes it leaves on the headless host, so the
 * order of the writes counts as well as their values. Each test clears the log just before the
 * calls it measures.
 */
#include <gtest/gtest.h>

#include "headless_fixture.h"

class SpeakerTest : public HeadlessTest {};

TEST_F(SpeakerTest, InitProgramsChannelTwoAndLeavesTheSpeakerSilent) {
    clear_port_writes();
    speaker_init();
    ASSERT_EQ(port_writes().size(), 3u);
    EXPECT_EQ(port_writes()[0].port, 0x43);
    EXPECT_EQ(port_writes()[0].value, 0xB6);
    EXPECT_EQ(port_writes()[1].port, 0x42);
    EXPECT_EQ(port_writes()[2].port, 0x42);
    EXPECT_EQ(inp(0x61) & 0x03, 0);
    EXPECT_EQ(speaker_on, speaker_saved | 0x03);
}

TEST_F(SpeakerTest, BeepOfTone1Point7Loads13532AndSoundsFor100Ms) {
    outp(0x61, 0x4C);  // other bits of the gate port, kept through the beep
    speaker_init();
    clear_port_writes();
    int32_t start = elapsed_ms();
    beep(1.7f);
    int32_t took = elapsed_ms() - start;
    const auto& w = port_writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].port, 0x42);
    // The divisor goes out low byte first: 13532 is 0x34DC, so 0xDC and then 0x34.
    EXPECT_EQ(w[0].value, 0xDC);
    EXPECT_EQ(w[1].port, 0x42);
    EXPECT_EQ(w[1].value, 0x34);
    EXPECT_EQ(w[2].port, 0x61);
    // Gate on is 0x4C | 0x03 = 0x4F; gate off returns to 0x4C with the other bits intact.
    EXPECT_EQ(w[2].value, 0x4F);
    EXPECT_EQ(w[3].value, 0x4C);
    EXPECT_EQ(timer2_divisor(), 13532);
    EXPECT_GE(took, 100);
    EXPECT_LE(took, 102);
    ASSERT_GE(host().tones().size(), 2u);
    EXPECT_NEAR(host().tones()[host().tones().size() - 2], 1193180.0 / 13532, 0.01);
    EXPECT_EQ(host().tones().back(), 0.0);
    EXPECT_EQ(inp(0x61) & 0x03, 0);
}

TEST_F(SpeakerTest, OffClearsBothBitsFromTheSavedByte) {
    outp(0x61, 0x33);
    speaker_saved = 0x31;
    clear_port_writes();
    speaker_off();
    ASSERT_EQ(port_writes().size(), 1u);
    EXPECT_EQ(port_writes()[0].value, 0x30);
}
