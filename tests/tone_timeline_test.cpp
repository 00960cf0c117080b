#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/square_wave.h"
#include "host/tone_timeline.h"
#include "tests/headless_fixture.h"

using tovlak::ToneTimeline;

namespace {
constexpr int rate = 48000;
constexpr int block = 512;
constexpr int ramp = static_cast<int>(tovlak::SquareWave::ramp_seconds * rate);
constexpr double beep_hz = 1193180.0 / 13532;

// Renders blocks as an audio device would ask for them, one block's time
// apart, starting at start_us; returns the samples and the clock time of the
// first one.
struct Rendered {
    std::vector<float> samples;
    int64_t first_us;
    // The sample at which the clock reads t.
    long at(int64_t t) const { return std::lround(std::ceil((t - first_us) * rate / 1e6 - 1e-9)); }
    // The sample a tone starts at: the band-limited rising edge is centred
    // on it (the sample itself is 0), so the first non-zero one is the next.
    long first_sounding() const {
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 1e-6) return static_cast<long>(i) - 1;
        return -1;
    }
    long last_sounding() const {
        for (size_t i = samples.size(); i-- > 0;)
            if (std::fabs(samples[i]) > 1e-6) return static_cast<long>(i);
        return -1;
    }
};

// period_us: how far apart the device asks; by default as long as a block
// lasts.
Rendered render(ToneTimeline& t, int64_t start_us, int blocks, double period_us = 1e6 * block / rate) {
    Rendered r;
    r.samples.resize(static_cast<size_t>(blocks) * block);
    for (int b = 0; b < blocks; ++b) {
        int64_t now = start_us + static_cast<int64_t>(std::llround(period_us * b));
        if (b == 0) r.first_us = now - t.delay_us();
        t.render(r.samples.data() + static_cast<size_t>(b) * block, block, now);
    }
    return r;
}

// From the first sample of a tone to its last: the tone's own length and the
// fade-out after it.
long sounding_span(const Rendered& r) { return r.last_sounding() - r.first_sounding() + 1; }
}  // namespace

TEST(ToneTimeline, ABeepOfAHundredMillisecondsSoundsAHundredMillisecondsFromItsOwnSample) {
    // Start times spread over a block, so the beep begins anywhere in one.
    for (int64_t start_offset_us : {0, 1, 4167, 5000, 10'600}) {
        SCOPED_TRACE(start_offset_us);
        ToneTimeline t(rate, block, 0.3);
        const int64_t device_start = 2'000'000;
        const int64_t on = device_start + 50'000 + start_offset_us;
        t.set_tone(on, beep_hz);
        t.set_tone(on + 100'000, 0.0);
        Rendered r = render(t, device_start, 40);
        EXPECT_EQ(r.first_sounding(), r.at(on)) << "the tone starts at its own sample";
        EXPECT_NEAR(sounding_span(r), 4800 + ramp - 1, 1) << "100 ms of tone and the fade-out";
    }
}

TEST(ToneTimeline, BeepsKeepTheirLengthWhenTheDevicesPaceIsNotTheClocks) {
    // A device that asks for its blocks sooner or later than they last, as
    // a file or a drifting sound card does: the stream is laid against the
    // clock anew now and then, in the middle of a beep too.
    for (double period_us : {10'000.0, 10'600.0, 10'700.0, 10'750.0, 11'000.0, 12'000.0}) {
        SCOPED_TRACE(period_us);
        ToneTimeline t(rate, block, 0.3);
        const int64_t start = 1'000'000;
        std::vector<int64_t> ons;
        for (int i = 0; i < 8; ++i) {
            int64_t on = start + 40'000 + i * 170'000 + i * 7;
            t.set_tone(on, beep_hz);
            t.set_tone(on + 100'000, 0.0);
            ons.push_back(on);
        }
        Rendered r = render(t, start, 300, period_us);
        // Each beep: where it starts, and how long it sounds.
        std::vector<long> starts, lengths;
        long from = -1, last = -1;
        for (long i = 0; i < static_cast<long>(r.samples.size()); ++i) {
            if (std::fabs(r.samples[i]) <= 1e-6) continue;
            if (from < 0 || i - last > 1000) {
                if (from >= 0) lengths.push_back(last - from + 1);
                from = i - 1;  // the edge's own sample is 0
                starts.push_back(from);
            }
            last = i;
        }
        lengths.push_back(last - from + 1);
        ASSERT_EQ(starts.size(), ons.size());
        // A device within a percent of the clock's pace (any sound card)
        // also keeps the beeps' distances; one far off (a file written in
        // whole milliseconds) keeps their lengths.
        const bool near_pace = std::fabs(period_us / (1e6 * block / rate) - 1) < 0.01;
        for (size_t i = 0; i < ons.size(); ++i) {
            EXPECT_NEAR(lengths[i], 4800 + ramp - 1, 1) << "beep " << i;
            if (i > 0 && near_pace) {
                EXPECT_NEAR(starts[i] - starts[i - 1], (ons[i] - ons[i - 1]) * rate / 1e6, 1) << "beep " << i;
            }
        }
    }
}

TEST(ToneTimeline, TheSilenceBetweenBeepsIsKept) {
    ToneTimeline t(rate, block, 0.3);
    const int64_t start = 1'000'000;
    const int64_t on1 = start + 40'000, on2 = on1 + 150'000;
    t.set_tone(on1, beep_hz);
    t.set_tone(on1 + 100'000, 0.0);
    t.set_tone(on2, beep_hz);
    t.set_tone(on2 + 100'000, 0.0);
    Rendered r = render(t, start, 60);
    long first = r.first_sounding();
    EXPECT_EQ(first, r.at(on1));
    // The quiet stretch after the first beep's fade-out, then the second.
    long quiet_from = -1, second = -1;
    for (long i = first; i < static_cast<long>(r.samples.size()); ++i) {
        bool sounding = std::fabs(r.samples[i]) > 1e-6;
        if (quiet_from < 0 && !sounding && i > first + 4800) quiet_from = i;
        if (quiet_from >= 0 && sounding) {
            second = i - 1;  // the edge's own sample is 0
            break;
        }
    }
    EXPECT_EQ(second, r.at(on2));
    EXPECT_NEAR(second - quiet_from, 2400 - (ramp - 1), 1) << "50 ms of silence less the fade-out";
    EXPECT_NEAR(r.last_sounding() - second + 1, 4800 + ramp - 1, 1);
}

TEST(ToneTimeline, AChangeFromBeforeTheBlockSoundsAtItsStartAndTheStreamFollowsTheClockAfterAStall) {
    ToneTimeline t(rate, block, 0.3);
    std::vector<float> out(block);
    t.render(out.data(), block, 1'000'000);
    int64_t next = t.next_block_us();
    // The device stalled for a second: the next block is laid against the
    // clock again, and a change that fell in the gap sounds at its start.
    t.set_tone(next + 1000, beep_hz);
    t.render(out.data(), block, 2'000'000);
    EXPECT_EQ(out[0], 0.0f) << "the rising edge is centred on the first sample";
    EXPECT_GT(std::fabs(out[1]), 0.0f);
    EXPECT_EQ(t.next_block_us(), 2'000'000 - t.delay_us() + static_cast<int64_t>(1e6 * block / rate));
}

namespace {
// The headless host, with each tone change stamped with its clock.
class StampingHost : public tovlak::HeadlessHost {
public:
    void set_tone(double hz) override { changes.push_back({monotonic_us(), hz}); }
    struct Change {
        int64_t at_us;
        double hz;
    };
    std::vector<Change> changes;
};

class SpeakerPortsToSamples : public HeadlessTest {};
}  // namespace

TEST_F(SpeakerPortsToSamples, ABeepWrittenThroughThePortsRendersForTheTimeBetweenTheWrites) {
    StampingHost stamping;
    tovlak::set_host(&stamping);
    speaker_init();
    const int64_t t0 = stamping.monotonic_us() + 123'457;
    stamping.idle_until_us(t0);
    outp(0x42, 0xDC);
    outp(0x42, 0x34);
    outp(0x61, static_cast<uint8_t>(speaker_on));
    stamping.idle_until_us(t0 + 100'000);
    outp(0x61, static_cast<uint8_t>(speaker_saved & 0xFC));
    // and the game's own beep, whose wait is the clock's 100 ms
    stamping.idle_until_us(t0 + 500'000);
    beep(1.7f);

    ToneTimeline t(rate, block, 0.3);
    for (const auto& c : stamping.changes) t.set_tone(c.at_us, c.hz);
    Rendered r = render(t, t0 - 30'000, 120);
    tovlak::set_host(&host());

    // Each tone that starts, and the silence that ends it.
    std::vector<StampingHost::Change> on, off;
    for (const auto& c : stamping.changes) {
        if (c.hz > 0 && on.size() == off.size()) on.push_back(c);
        else if (c.hz == 0 && on.size() > off.size()) off.push_back(c);
    }
    ASSERT_EQ(off.size(), 2u);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_NEAR(on[0].at_us, t0, 10) << "stamped when the gate opened";
    EXPECT_NEAR(on[0].hz, beep_hz, 1e-9);
    EXPECT_EQ(r.first_sounding(), r.at(on[0].at_us));
    // Up to the first beep's end: 100 ms and the fade-out.
    long end_of_first = r.first_sounding();
    while (end_of_first < static_cast<long>(r.samples.size()) &&
           (std::fabs(r.samples[end_of_first]) > 1e-6 || end_of_first < r.first_sounding() + 4800))
        ++end_of_first;
    EXPECT_NEAR(off[0].at_us - on[0].at_us, 100'000, 5) << "each reading of the headless clock costs a microsecond";
    EXPECT_NEAR(end_of_first - r.first_sounding(), 4800 + ramp - 1, 1);
    // The beep: its tone lasts exactly as long as the wait between its writes.
    const int64_t beep_on = on[1].at_us, beep_off = off.back().at_us;
    EXPECT_NEAR(beep_off - beep_on, 100'000, 1000);
    EXPECT_EQ(r.last_sounding() + 1 - r.at(beep_on), r.at(beep_off) - r.at(beep_on) + ramp - 1);
}
