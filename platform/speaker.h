#pragma once
// The PC speaker: timer channel 2 (ports 0x43, 0x42) and the speaker gate
// (port 0x61), emulated; the host sounds the square wave they describe.

#include <cstdint>
#include <vector>

void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);

// Programs channel 2, saves port 0x61 and leaves the speaker silent.
void speaker_init();
// Writes the saved gate byte with both speaker bits cleared.
void speaker_off();
// Sounds 1193180 / divisor Hz for about 100 ms; tone >= 1.
void beep(float tone);

extern uint16_t speaker_saved;
extern uint16_t speaker_on;

struct PortWrite {
    uint16_t port;
    uint8_t value;
};
// Every port write since start-up (or the last clear), for tests.
const std::vector<PortWrite>& port_writes();
void clear_port_writes();
// The divisor channel 2 holds now (0 stands for 65536).
uint16_t timer2_divisor();
