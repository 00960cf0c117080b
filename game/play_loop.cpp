#include "game/play_loop.h"

#include <algorithm>

#include "action/bomber.h"
#include "action/filler.h"
#include "action/flipper.h"
#include "action/plunger.h"
#include "action/popper.h"
#include "action/raygun.h"
#include "action/rubber.h"
#include "action/shooter.h"
#include "action/stamper.h"
#include "action/stuffer.h"
#include "action/tovlak.h"
#include "game/arena.h"
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/read_key.h"
#include "game/shell_out.h"
#include "game/trace.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "screens/status_bar.h"

namespace {
void empty_keyboard() {
    while (key_waiting()) read_key();
}

void seed_from_calendar() {
    int64_t t = calendar_seconds() & 2047;
    seed_random(static_cast<uint16_t>((-17 * t) & 0xFFFF));
}

void roll_auto_slam_of_piece() {
    if (game.auto_slam_previous) {
        game.auto_slam_previous = 0;
        return;
    }
    if (game.level <= 8) return;
    game.slam_chance = static_cast<int16_t>(std::min(2 * game.level - 16, 12));
    if (random_below(100) < game.slam_chance) {
        game.slamming = -1;
        game.auto_slam_previous = -1;
    }
}

// Acts on a key read in this tick; true if the piece was turned.
bool dispatch_key(int16_t key, int16_t old_row, int16_t old_col) {
    switch (key) {
    case key_up:
        if (!game.blocked_above) --game.piece_row;
        break;
    case key_down:
        if (!game.blocked_below) ++game.piece_row;
        break;
    case key_left:
        game.slamming = -1;
        break;
    case key_r:
    case key_R:
        if (!game.tovlak_called && game.tovlaks_in_hand > 0) {
            beep(1.7f);
            game.tovlak_called = -1;
            --game.tovlaks_in_hand;
            show_tovlaks();
        }
        break;
    case key_space:
        return rotate_piece(old_row, old_col) != 0;
    case key_f10:
        shell_out();
        break;
    default:
        break;
    }
    return false;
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
        if (key_waiting() || game.demo_mode) {
            key = read_key();
            if (key < 0) {
                key = static_cast<int16_t>(-key);
                return true;
            }
            rotated = dispatch_key(key, old_row, old_col);
        }
        if (!rotated) erase_piece_at(old_row, old_col);
        step_piece(game.piece_colour);
        old_row = game.piece_row;
        old_col = game.piece_col;
        if (game.rest_state != rest_moving) break;
    }
    return false;
}

struct ActionEntry {
    const char* name;
    int16_t (*run)();
};

// The roll's table from the top down; r at or above first picks the piece.
struct ActionBand {
    int16_t first;
    ActionEntry entry;
};
constexpr ActionBand action_bands[] = {
    {98, {"Tovlak", run_tovlak}},   {95, {"RayGun", run_raygun}},   {92, {"Popper", run_popper}},
    {89, {"Rubber", run_rubber}},   {86, {"Stamper", run_stamper}}, {81, {"Shooter", run_shooter}},
    {77, {"Flipper", run_flipper}}, {73, {"Bomber", run_bomber}},   {69, {"Stuffer", run_stuffer}},
    {65, {"Plunger", run_plunger}}, {64, {"Filler", run_filler}},
};

void run_action_slot(int16_t& key) {
    if (key == key_escape || game.columns_to_fill <= 0 || game.rest_state == rest_overflow) return;
    int16_t r = random_below(100);
    const ActionEntry* chosen = nullptr;
    if (game.tovlak_called) {
        game.tovlak_called = 0;
        chosen = &action_bands[0].entry;
    } else {
        for (const ActionBand& band : action_bands) {
            if (r >= band.first) {
                chosen = &band.entry;
                break;
            }
        }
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
    roll_auto_slam_of_piece();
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
