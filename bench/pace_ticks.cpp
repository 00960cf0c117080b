// Measures the real length of 50 ms pace ticks on the window host: the game's
// own wait_pace over the SDL host's clock, the host's idle_until_us alone,
// and a plain sleep of 50 ms beside them.
// Built and run by bench/pace_ticks.sh.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/pace.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/clock.h"

namespace {
int64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

void report(const char* what, std::vector<double> errors_ms) {
    std::sort(errors_ms.begin(), errors_ms.end());
    auto at = [&](double q) { return errors_ms[static_cast<size_t>(q * (errors_ms.size() - 1))]; };
    std::printf("%-28s n=%zu  median %+.3f ms  p99 %+.3f ms  max %+.3f ms\n", what, errors_ms.size(), at(0.5),
                at(0.99), errors_ms.back());
}
}  // namespace

int main(int argc, char** argv) {
    int ticks = argc > 1 ? std::atoi(argv[1]) : 400;
    tovlak::SdlHostSettings settings;
    settings.volume = 0;
    tovlak::SdlHost host(settings);
    std::string error;
    if (!host.start(error)) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 1;
    }
    tovlak::set_host(&host);
    start_clock();
    game.level = 4;  // 50 ms

    std::vector<double> pace;
    int64_t last = 0;
    for (int i = 0; i <= ticks; ++i) {
        game.pace_base = elapsed_ms();
        wait_pace();
        int64_t t = now_us();
        // Back to back a tick lasts 51 ms: it ends at the first whole
        // millisecond past pace_base + 50.
        if (i > 0) pace.push_back((t - last) / 1000.0 - 51.0);
        last = t;
    }
    report("wait_pace (50 ms tick, 51 ms)", pace);

    // The host's own wake-up: how late idle_until_us returns for a moment
    // 50 ms ahead.
    std::vector<double> late;
    for (int i = 0; i < ticks; ++i) {
        int64_t target = host.monotonic_us() + 50000;
        host.idle_until_us(target);
        late.push_back((host.monotonic_us() - target) / 1000.0);
    }
    report("idle_until_us (50 ms ahead)", late);

    std::vector<double> plain;
    last = now_us();
    for (int i = 0; i < ticks; ++i) {
        timespec d{0, 50'000'000};
        nanosleep(&d, nullptr);
        int64_t t = now_us();
        plain.push_back((t - last) / 1000.0 - 50.0);
        last = t;
    }
    report("plain nanosleep (50 ms)", plain);
    tovlak::set_host(nullptr);
    return 0;
}
