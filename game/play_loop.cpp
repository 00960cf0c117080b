#include "game/play_loop.h"

#include <algorithm>

#include "action/action_catalogue.h"
#include "game/arena.h"
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/piece_keys.h"
#include "game/pieces.h"
#include "game/read_key.h"
#include "game/trace.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/random.h"
#include "screens/status_bar.h"

namespace {
void empty_keyboard() {
    while (key_waiting()) read_key();
}

// Only the calendar second's low 11 bits seed the deal, so there are 2,048
// deals and games 2,048 seconds apart get the same pieces; kept as the game
// had it, since replays and the board's tickets rely on it (QUIRKS.md).
void seed_from_calendar() {
    int64_t t = calendar_seconds() & 2047;
    seed_random(static_cast<uint16_t>((-17 * t) & 0xFFFF));
}

// Acts on a key read in this tick; true if the piece was turned.
bool act_on_key(int16_t key, int16_t old_row, int16_t old_col) {
    if (steer_piece(key, {game.piece_row, game.blocked_above, game.blocked_below, game.slamming})) return false;
    if (call_tovlak(key)) return false;
    return turn_piece(key, old_row, old_col);
}

// Moves the current piece until it rests or Escape is read. Returns true
// when a real key ended a demonstration game (key then holds its code).
bool run_ticks(int16_t& key) {
    int16_t old_row = game.piece_row;
    int16_t old_col = game.piece_col;
    while (key != key_escape) {
        count_tick();
        --game.piece_col;
        bool rotated = false;
        if (read_tick_key(key)) {
            if (key < 0) {
                key = static_cast<int16_t>(-key);
                return true;
            }
            rotated = act_on_key(key, old_row, old_col);
        }
        if (!rotated) erase_piece_at(old_row, old_col);
        step_piece(game.piece_colour);
        old_row = game.piece_row;
        old_col = game.piece_col;
        if (game.rest_state != rest_moving) break;
    }
    return false;
}

// After a piece: the roll that may send in one action piece, unless a
// Tovlak was called, which comes instead. Its run's result becomes the key.
void run_action_slot(int16_t& key) {
    if (key == key_escape || game.columns_to_fill <= 0 || game.rest_state == rest_overflow) return;
    const int16_t roll = random_below(100);
    const ActionPiece* chosen = action_piece_for_roll(roll);
    if (game.tovlak_called) {
        game.tovlak_called = 0;
        chosen = &action_pieces[tovlak_piece];
    }
    if (!chosen) return;
    key = chosen->run();
    trace_action(chosen->name, key);
}

// One ordinary piece and the action slot after it. Returns true when a
// real key ended a demonstration game.
bool play_piece(int16_t& key) {
    game.piece_row = static_cast<int16_t>(2 + random_below(11));
    game.piece_col = entry_column;
    advance_piece();
    show_next_piece_name();
    step_piece(game.piece_colour);
    game.slamming = 0;
    roll_auto_slam_of_ordinary_piece();
    game.rest_state = rest_moving;

    if (run_ticks(key)) return true;

    trace_piece();
    show_status();
    empty_keyboard();
    run_action_slot(key);
    show_status();
    empty_keyboard();
    return false;
}
}  // namespace

int16_t play_game() {
    int16_t key = 0;
    game.tovlaks_in_hand = 0;
    game.rest_state = rest_moving;
    forget_level_banner();
    seed_from_calendar();
    // Evenly among all but the last piece: no game opens announcing See Thru.
    game.next_piece = random_below(piece_count - 1);

    while (key != key_escape && game.rest_state != rest_overflow) {
        clear_arena();
        ++game.level;
        game.columns_to_fill = static_cast<int16_t>(game.level + 2);
        game.tovlaks_in_hand = static_cast<int16_t>(game.tovlaks_in_hand + std::min<int16_t>(game.level, 5));
        game.tovlak_called = 0;
        trace_level_start();
        show_status();

        while (game.columns_to_fill > 0 && key != key_escape && game.rest_state != rest_overflow) {
            if (play_piece(key)) {
                trace_game_end(key);
                return key;
            }
        }
        if (key != key_escape && game.rest_state != rest_overflow) {
            show_level_banner();
            if (level_banner_gave_up()) key = key_escape;
        }
    }
    int16_t result = key == key_escape ? key_escape : 0;
    trace_game_end(result);
    return result;
}
