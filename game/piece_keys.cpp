/*
 * Applies keys to a moving piece and rolls the automatic slams. The handlers return true when they
 * took the key, so the play loop can offer it to steering, then to the Tovlak call, then to
 * turning. Both rolls share game.auto_slam_previous, which keeps two automatic slams from
 * following each other.
 */
#include "game/piece_keys.h"

#include <algorithm>

#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/read_key.h"
#include "platform/console.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "screens/shell_out.h"
#include "screens/status_bar.h"

namespace {
// The beep of a called Tovlak.
constexpr float tovlak_call_tone = 1.7f;

// Clears the flag of a piece slammed automatically; true when it was set.
bool follows_auto_slam() {
    if (!game.auto_slam_previous) return false;
    game.auto_slam_previous = 0;
    return true;
}
}  // namespace

bool read_tick_key(int16_t& key) {
    // The console is asked first even in demo mode: every tick asks it.
    if (!key_waiting() && !game.demo_mode) return false;
    key = read_key();
    return true;
}

bool steer_piece(int16_t key, SteeredPiece piece) {
    switch (key) {
    case key_up:
        // row is a reference, so the step lands directly in the caller's variable.
        if (!piece.blocked_above) --piece.row;
        return true;
    case key_down:
        if (!piece.blocked_below) ++piece.row;
        return true;
    case key_left:
        piece.slam = -1;
        return true;
    case key_f10:
        shell_out();
        return true;
    default:
        return false;
    }
}

bool turn_piece(int16_t key, int16_t old_row, int16_t old_col) {
    return key == key_space && rotate_piece(old_row, old_col) != 0;
}

bool call_tovlak(int16_t key) {
    if (key != key_r && key != key_R) return false;
    // A call that can't be met still takes the key; it just changes nothing.
    if (!game.tovlak_called && game.tovlaks_in_hand > 0) {
        beep(tovlak_call_tone);
        game.tovlak_called = -1;
        --game.tovlaks_in_hand;
        show_tovlaks();
    }
    return true;
}

void roll_auto_slam_of_ordinary_piece() {
    // The flag is tested first so that it is cleared whatever the level.
    if (follows_auto_slam() || game.level <= 8) return;
    // Level 9 gives 2 * 9 - 16 = 2, level 14 reaches the cap of 12.
    game.slam_chance = static_cast<int16_t>(std::min(2 * game.level - 16, 12));
    if (random_below(100) < game.slam_chance) {
        // The flag is only ever raised here, so play_piece zeroes it before the roll.
        game.slamming = -1;
        game.auto_slam_previous = -1;
    }
}

int16_t roll_auto_slam() {
    if (follows_auto_slam() || game.level <= 4) return 0;
    // Level 5 gives 5 * 5 - 20 = 5, level 9 reaches the cap of 25.
    const int16_t chance = static_cast<int16_t>(std::min(5 * game.level - 20, 25));
    if (random_below(100) < chance) {
        game.auto_slam_previous = -1;
        return -1;
    }
    return 0;
}
