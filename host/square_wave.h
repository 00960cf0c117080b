#pragma once
// The speaker's tone as audio samples: a band-limited square wave (PolyBLEP
// edges), symmetric about zero so it carries no DC, faded in and out over a
// few milliseconds so that starting and stopping it does not click.

#include <cstddef>

namespace tovlak {

class SquareWave {
public:
    explicit SquareWave(int sample_rate);

    // The tone to sound from the next sample on: frequency in Hz (0 for
    // silence) and peak amplitude (0 to 1).
    void set(double hz, double amplitude);
    void fill(float* out, std::size_t samples);
    bool silent() const { return gain_ == 0.0 && target_gain_ == 0.0; }

    static constexpr double ramp_seconds = 0.003;

private:
    double rate_;
    double phase_ = 0.0;      // 0 to 1 within the period
    double step_ = 0.0;       // phase advance per sample
    double gain_ = 0.0;
    double target_gain_ = 0.0;
    double peak_ = 0.0;       // the level the last tone sounded at
    double gain_step_;
};

}  // namespace tovlak
