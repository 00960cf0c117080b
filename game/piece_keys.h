#pragma once
// The keys of a moving piece, ordinary or action, and the automatic slams
// that stand in for the slam key: each rule written once, for the play
// loop and the action run alike.

#include <cstdint>

// A moving piece takes at most one key a tick: the one waiting, if any, and
// in demo mode one in every tick, for read_key makes up the demo's keys.
// True when it read one into key.
bool read_tick_key(int16_t& key);

// What the steering keys of a moving piece change: the row it travels in,
// moved only where the cell above or below its next column is free, and
// its slam flag (game.slamming for an ordinary piece, the run's own flag
// for an action piece).
struct SteeredPiece {
    int16_t& row;
    int16_t blocked_above;
    int16_t blocked_below;
    int16_t& slam;
};

// Up and Down move the piece one row, Left slams it (it moves on without
// pace waits), F10 hides the game behind the command interpreter. True when
// the key was one of these four, whether or not the way was free.
bool steer_piece(int16_t key, SteeredPiece piece);

// Space turns the ordinary piece drawn at (old_row, old_col) where the
// turned shape fits. True when it was turned (its old drawing is then
// erased).
bool turn_piece(int16_t key, int16_t old_row, int16_t old_col);

// R or r calls a Tovlak for the next action slot: with a beep, one Tovlak
// from the hand, while none is called yet and Tovlaks are in hand. True
// when the key was R or r.
bool call_tovlak(int16_t key);

// The automatic slam of an ordinary piece: from level 9, 2 % a level more
// up to 12 %; sets game.slamming. The one of an action piece: from level 5,
// 5 % a level more up to 25 %; returns -1 to slam it, else 0. Neither slams
// the piece after one that was slammed automatically, ordinary or action:
// that piece only clears game.auto_slam_previous, without a draw.
void roll_auto_slam_of_ordinary_piece();
int16_t roll_auto_slam();
