#include "host/tone_timeline.h"

#include <climits>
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
    // the clock (changes not yet known) or fallen too far behind it. While a
    // tone sounds the stream is only moved when far off, so that the tone
    // keeps its length; a device within a little of the clock's pace never
    // needs it.
    const bool sounding = !wave_.silent();
    const int64_t ahead_limit = sounding ? now_us + block_us_ : now_us - block_us_;
    const int64_t behind_limit = wanted - (sounding ? 4 : 1) * delay_us_;
    if (next_block_us_ == INT64_MIN || next_block_us_ > ahead_limit || next_block_us_ < behind_limit) {
        anchor_us_ = wanted;
        samples_since_anchor_ = 0;
    }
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
        // The first sample whose time has reached the change; a change from
        // before this block sounds at its start.
        std::size_t at = samples;
        if (have) {
            double offset = std::ceil((c.at_us - anchor_us_) * rate_ / 1e6 - 1e-6) -
                            static_cast<double>(samples_since_anchor_);
            if (offset < static_cast<double>(samples))
                at = offset < static_cast<double>(done) ? done : static_cast<std::size_t>(offset);
        }
        wave_.fill(out + done, at - done);
        done = at;
        if (at == samples) break;
        wave_.set(c.hz, amplitude_);
        std::lock_guard<std::mutex> lock(mutex_);
        head_ = (head_ + 1) % queue_size;
        --count_;
    }
    samples_since_anchor_ += samples;
    next_block_us_ = anchor_us_ + static_cast<int64_t>(std::floor(samples_since_anchor_ * 1e6 / rate_));
}

}  // namespace tovlak
