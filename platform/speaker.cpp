/*
 * Port writes drive a small model of timer channel 2 and the speaker gate; a completed divisor or
 * a gate write recomputes the tone sent to the host. speaker_init has to run before beep or
 * speaker_off, because both build their gate bytes from the values it saves.
 */
#include "platform/speaker.h"

#include "host/host.h"
#include "platform/clock.h"

uint16_t speaker_saved = 0;
uint16_t speaker_on = 0;

namespace {
// Channel 2 takes its count low byte, then high byte.
struct Timer2 {
    uint16_t divisor = 0;
    uint16_t latch = 0;
    bool expect_high = false;
} timer2;
uint8_t gate = 0x30;  // what port 0x61 reads on a quiet machine
std::vector<PortWrite> writes;
constexpr size_t max_logged = 4096;

void update_tone() {
    // Both low bits must be set: 0x30 is silent, 0x33 sounds.
    bool sounding = (gate & 0x03) == 0x03;
    double divisor = timer2.divisor == 0 ? 65536.0 : timer2.divisor;
    tovlak::host().set_tone(sounding ? 1193180.0 / divisor : 0.0);
}
}  // namespace

void outp(uint16_t port, uint8_t value) {
    // The log stops growing at 4096 entries until it is cleared; the ports go on working.
    if (writes.size() < max_logged) writes.push_back({port, value});
    switch (port) {
    case 0x43:
        // 0xB6 & 0xC0 is 0x80, so the next byte on 0x42 is taken as the low one.
        if ((value & 0xC0) == 0x80) timer2.expect_high = false;  // channel 2 command
        break;
    case 0x42:
        if (!timer2.expect_high) {
            timer2.latch = value;
            timer2.expect_high = true;
        } else {
            timer2.divisor = static_cast<uint16_t>(timer2.latch | (value << 8));
            timer2.expect_high = false;
            update_tone();
        }
        break;
    case 0x61:
        gate = value;
        update_tone();
        break;
    default:
        break;
    }
}

uint8_t inp(uint16_t port) { return port == 0x61 ? gate : 0xFF; }

void speaker_init() {
    outp(0x43, 0xB6);
    outp(0x42, 0x00);
    outp(0x42, 0x00);
    speaker_saved = inp(0x61);
    speaker_on = speaker_saved | 0x03;
}

void speaker_off() { outp(0x61, static_cast<uint8_t>(speaker_saved & 0xFC)); }

void beep(float tone) {
    int32_t t = static_cast<int32_t>(tone);
    // For 440 the divisor is 2711, or 0x0A97: 0x97 goes out first, then 0x0A.
    int16_t divisor = static_cast<int16_t>((1193180 / t) & 0xFFFF);
    outp(0x42, static_cast<uint8_t>(divisor & 0xFF));
    outp(0x42, static_cast<uint8_t>((divisor / 256) & 0xFF));
    outp(0x61, static_cast<uint8_t>(speaker_on));
    delay_ms(100);
    outp(0x61, static_cast<uint8_t>(speaker_saved & 0xFC));
}

const std::vector<PortWrite>& port_writes() { return writes; }
void clear_port_writes() { writes.clear(); }
uint16_t timer2_divisor() { return timer2.divisor; }
