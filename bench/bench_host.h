#pragma once
// A fresh headless host for a benchmark: instant drawing, the 16-colour
// mode set, game state, arena and generator reset.

#include <memory>

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/prepare_machine.h"
#include "game/video_mode.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/video.h"

class BenchHost {
public:
    BenchHost() : host_(std::make_unique<tovlak::HeadlessHost>()) {
        tovlak::set_host(host_.get());
        prepare_fresh_machine(adapter_vga);
    }
    ~BenchHost() { tovlak::set_host(nullptr); }
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;

    tovlak::HeadlessHost& host() { return *host_; }

private:
    std::unique_ptr<tovlak::HeadlessHost> host_;
};

// Fills columns first to last, rows 1 to 15, with blocks of every colour
// and a super block now and then.
inline void fill_columns(int first, int last) {
    for (int c = first; c <= last; ++c)
        for (int r = 1; r <= field_rows; ++r) {
            int16_t colour = static_cast<int16_t>(1 + (r + c) % 15);
            cell(r, c) = (r * 7 + c) % 23 == 0 ? static_cast<int16_t>(-colour) : colour;
        }
}
