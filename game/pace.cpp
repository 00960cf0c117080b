/*
 * Levels below 4 tick more slowly: level 1 gets 140 ms, level 3 gets 80, level 4 onward 50.
 */
#include "game/pace.h"

#include "game/game_state.h"
#include "platform/clock.h"

int32_t pace_for_level(int16_t level) {
    if (level < 4) return 50 + 30 * (4 - level);
    return 50;
}

void wait_pace() { wait_past_ms(ms_after(game.pace_base, pace_for_level(game.level))); }
