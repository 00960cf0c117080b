#include "host/tone_timeline.h"

#include <cmath>

namespace tovlak {

namespace {
constexpr int64_t slack_us = 4000;
}

ToneTimeline::ToneTimeline(int sample_rate, int block_samples, double amplitude)
    : rate_(sample_rate),
      amplitude_(amplitude),
      delay_us_(2 * static_cast<int64_t>(1e6 * block_samples / sample_rate) + slack_us),
      block_us_(static_cast<int64_t>(1e6 * block_samples / sample_rate)),
      wave_(sample_rate) {}

void ToneTimeline::set_tone(int64_t at_us, double hz) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == queue_size) {
        // Full (the audio thread is not running): the latest change stands
        // for the ones it would have followed.
        queue_[(head_ + count_ - 1) % queue_size] = {at_us, hz};
        return;
    }
    queue_[(head_ + count_) % queue_size] = {at_us, hz};
    ++count_;
}

void ToneTimeline::render(float* out, std::size_t samples, int64_t now_us) {
    const int64_t wanted = now_us - delay_us_;
    // Sample for sample after the last block, unless that has come too near
    // the clock (changes not yet known) or fallen too far behind it.
    if (next_block_us_ == INT64_MIN || next_block_us_ > now_us - block_us_ ||
        next_block_us_ < wanted - delay_us_) {
        anchor_us_ = wanted;
        samples_since_anchor_ = 0;
    }
    auto time_of = [&](uint64_t sample) {
        return anchor_us_ + static_cast<int64_t>(std::floor(sample * 1e6 / rate_));
    };
    const uint64_t first = samples_since_anchor_;
    std::size_t done = 0;
    for (;;) {
        Change c{};
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (count_ > 0) {
                c = queue_[head_];
                have = true;
            }
        }
        // The sample at which the change is heard: the first whose time has
        // reached it; a change from before this block sounds at its start.
        std::size_t at = samples;
        if (have) {
            double offset = std::ceil((c.at_us - anchor_us_) * rate_ / 1e6 - 1e-9) - static_cast<double>(first);
            if (offset < static_cast<double>(samples)) at = offset < static_cast<double>(done) ? done : static_cast<std::size_t>(offset);
        }
        wave_.fill(out + done, at - done);
        done = at;
        if (at == samples) break;
        wave_.set(c.hz, amplitude_);
        std::lock_guard<std::mutex> lock(mutex_);
        head_ = (head_ + 1) % queue_size;
        --count_;
    }
    samples_since_anchor_ = first + samples;
    next_block_us_ = time_of(samples_since_anchor_);
}

}  // namespace tovlak
