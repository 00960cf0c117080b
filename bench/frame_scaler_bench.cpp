// The window's scaling of the picture at 1280 x 960: the whole picture (a
// palette change, a resize) and a box the size of a moving piece.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/frame_scaler.h"

namespace {

struct Picture {
    std::vector<uint8_t> src = std::vector<uint8_t>(640 * 350);
    std::vector<uint32_t> out = std::vector<uint32_t>(1280 * 960);
    uint32_t rgb[256] = {};
    tovlak::FrameScaler scaler;
    Picture() {
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i / 7 + i / 640 / 5) % 16);
        for (int i = 0; i < 16; ++i) rgb[i] = 0x111111u * static_cast<uint32_t>(i);
        scaler.configure(640, 350, 1280, 960);
    }
};

void BM_ScaleWholePicture(benchmark::State& state) {
    Picture p;
    for (auto _ : state) {
        p.scaler.render(p.src.data(), p.rgb, tovlak::Area{0, 0, 640, 350}, p.out.data(), 1280);
        benchmark::DoNotOptimize(p.out.data());
    }
}
BENCHMARK(BM_ScaleWholePicture)->Unit(benchmark::kMicrosecond);

void BM_ScalePieceSizedBox(benchmark::State& state) {
    Picture p;
    int x = 0;
    for (auto _ : state) {
        x = (x + 17) % 560;
        p.scaler.render(p.src.data(), p.rgb, tovlak::Area{x, 100, 64, 56}, p.out.data(), 1280);
        benchmark::DoNotOptimize(p.out.data());
    }
}
BENCHMARK(BM_ScalePieceSizedBox)->Unit(benchmark::kMicrosecond);

}  // namespace
