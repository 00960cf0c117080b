#pragma once
// The speaker's tone changes placed in the audio stream at the sample they
// happened. The game's thread stamps each change with the clock; the audio
// thread renders each block a fixed delay behind the clock, so every change
// that falls in a block is already known when the block is made, and a
// change lands on its own sample instead of at the start of the next block.
// Blocks follow each other sample for sample; only when the audio device's
// pace has drifted well away from the clock (or it stalled) is the stream
// laid against the clock anew, and while a tone sounds only when very far
// off, so that the tone keeps its length to the sample.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/square_wave.h"

namespace tovlak {

class ToneTimeline {
public:
    // block_samples: the audio device's block; the delay behind the clock is
    // two blocks and a few milliseconds.
    ToneTimeline(int sample_rate, int block_samples, double amplitude);

    // Any thread: the tone is hz (0 for silence) from time at_us on.
    void set_tone(int64_t at_us, double hz);
    // The audio thread: the next block of samples, made at time now_us of
    // the same clock.
    void render(float* out, std::size_t samples, int64_t now_us);

    int64_t delay_us() const { return delay_us_; }
    // The clock time of the first sample of the next block (for tests).
    int64_t next_block_us() const { return next_block_us_; }

private:
    struct Change {
        int64_t at_us;
        double hz;
    };
    static constexpr std::size_t queue_size = 256;

    double rate_;
    double amplitude_;
    int64_t delay_us_;
    int64_t block_us_;
    SquareWave wave_;
    int64_t next_block_us_ = INT64_MIN;
    uint64_t samples_since_anchor_ = 0;
    int64_t anchor_us_ = 0;

    std::mutex mutex_;  // guards the queue
    std::array<Change, queue_size> queue_{};
    std::size_t head_ = 0, count_ = 0;
};

}  // namespace tovlak
