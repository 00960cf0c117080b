/*
 * Renders stretches of the generated wave into memory and measures them: frequency, mean, peak,
 * the slope of the fades and the size of the edges. The generator keeps its state between calls,
 * so successive renders are successive stretches of one sound, and a first render can be thrown
 * away to get past the fade-in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/square_wave.h"

using tovlak::SquareWave;

namespace {
constexpr int rate = 48000;
constexpr int ramp = static_cast<int>(SquareWave::ramp_seconds * rate);

std::vector<float> render(SquareWave& w, int samples) {
    std::vector<float> out(static_cast<size_t>(samples));
    w.fill(out.data(), out.size());
    return out;
}
}  // namespace

TEST(SquareWave, SoundsTheFrequencyAtTheLevelWithoutDc) {
    for (double hz : {88.17, 440.0, 1000.0}) {
        SquareWave w(rate);
        w.set(hz, 0.2);
        render(w, rate / 10);  // past the fade-in
        auto s = render(w, rate);
        int crossings = 0;
        // A period crosses zero twice, so one second at 440 Hz gives about 880 crossings.
        for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
        EXPECT_NEAR(crossings, 2 * hz, 2) << hz;
        double periods = std::floor(hz);
        // The mean is taken over whole periods, as a cut-off one would bias it: at 88.17 Hz, 88
        // periods make 47907 samples.
        size_t n = static_cast<size_t>(std::lround(periods * rate / hz));
        double mean = 0;
        for (size_t i = 0; i < n; ++i) mean += s[i];
        EXPECT_NEAR(mean / n, 0.0, 0.002) << hz;
        float peak = *std::max_element(s.begin(), s.end());
        EXPECT_NEAR(peak, 0.2, 0.01) << hz;
    }
}

TEST(SquareWave, FadesInAndOutWithoutAJump) {
    SquareWave w(rate);
    auto before = render(w, 100);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float v) { return v == 0.0f; }));
    w.set(88.0, 0.3);
    auto start = render(w, ramp * 2);
    for (int i = 0; i < ramp; ++i)
        ASSERT_LE(std::fabs(start[i]), 0.3 * (i + 1.0) / ramp + 1e-6) << "sample " << i << " of the fade-in";
    // Frequency 0 starts the fade-out; from sample ramp onwards the bound below is practically
    // zero.
    w.set(0.0, 0.3);
    auto stop = render(w, ramp * 2);
    for (int i = 0; i < ramp * 2; ++i)
        ASSERT_LE(std::fabs(stop[i]), 0.3 * std::max(0.0, 1.0 - static_cast<double>(i) / ramp) + 1e-6) << i;
    EXPECT_TRUE(w.silent());
}

TEST(SquareWave, EdgesAreBandLimited) {
    // A naive square jumps by twice its level in one sample; the rounded edge
    // spreads that over two.
    SquareWave w(rate);
    w.set(1000.0, 0.25);
    render(w, rate / 10);
    auto s = render(w, rate / 10);
    float biggest = 0;
    for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::fabs(s[i] - s[i - 1]));
    // At level 0.25 a naive jump is 0.5, so the limit is 0.4; the lower bound rules out a silent
    // render.
    EXPECT_LT(biggest, 0.5f * 0.8f);
    EXPECT_GT(biggest, 0.1f);
}
