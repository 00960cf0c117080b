#pragma once
// A fresh headless host for each test, with the game state, arena, clock
// and generator reset, and the 16-colour (or 2-colour) mode set.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "game/arena.h"
#include "game/game_state.h"
#include "game/prepare_machine.h"
#include "game/video_mode.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/video.h"

// Sets the generator to the first state from which `fits` holds, and leaves
// it at that state.
inline uint32_t state_where(const std::function<bool()>& fits) {
    for (uint32_t s = 1;; ++s) {
        set_random_state(s);
        if (fits()) {
            set_random_state(s);
            return s;
        }
    }
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { start(adapter_vga); }
    void TearDown() override { tovlak::set_host(nullptr); }

    // Restart everything on the given adapter.
    void start(int16_t adapter) {
        host_ = std::make_unique<tovlak::HeadlessHost>();
        tovlak::set_host(host_.get());
        prepare_fresh_machine(adapter);
    }

    tovlak::HeadlessHost& host() { return *host_; }

private:
    std::unique_ptr<tovlak::HeadlessHost> host_;
};
