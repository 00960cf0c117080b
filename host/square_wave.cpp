/*
 * Makes a square wave sample by sample: set stores the pitch and target level, and fill advances
 * gain and phase, which last between calls so that blocks join without a seam.
 */
#include "host/square_wave.h"

#include <algorithm>
#include <cmath>

namespace tovlak {

namespace {
// The correction that rounds off a unit step at phase 0 over one sample.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

SquareWave::SquareWave(int sample_rate)
    : rate_(sample_rate), gain_step_(1.0 / (ramp_seconds * sample_rate)) {}

void SquareWave::set(double hz, double amplitude) {
    if (hz > 0.0 && hz < rate_ / 2) {
        step_ = hz / rate_;
        target_gain_ = std::clamp(amplitude, 0.0, 1.0);
        if (target_gain_ > 0.0) peak_ = target_gain_;
    } else {
        // Silence fades out at the frequency that was sounding.
        target_gain_ = 0.0;
    }
}

void SquareWave::fill(float* out, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) {
        // At 48000 samples a second a rise from 0 takes 0.003 * 48000 = 144 steps. The fall is
        // scaled by peak_, since a target of 0 would give no step.
        if (gain_ < target_gain_) gain_ = std::min(target_gain_, gain_ + gain_step_ * target_gain_);
        else if (gain_ > target_gain_) gain_ = std::max(target_gain_, gain_ - gain_step_ * peak_);
        if (gain_ == 0.0) {
            out[i] = 0.0f;
            phase_ = 0.0;
            continue;
        }
        double v = phase_ < 0.5 ? 1.0 : -1.0;
        v += poly_blep(phase_, step_);
        // The falling edge lies half a period on, so the same correction applies there with its
        // sign turned.
        v -= poly_blep(std::fmod(phase_ + 0.5, 1.0), step_);
        out[i] = static_cast<float>(v * gain_);
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

}  // namespace tovlak
