#pragma once
// What a game did, in a few hundred bytes however long it lasted: where
// each piece came to rest (its colour, row, column and turned shape), kept
// as hashes of the deal and of the first c resting places for a fixed,
// roughly geometric series of c (4, 5, 6, 8, 10, 12, 15, 19, 24, ..., each
// about 1.25 times the one before). Two games on
// one deal whose first c pieces rest alike share the hash at c, so a game's
// copies are found by looking its hashes up, whatever keys differ.
//
// The rule: a game is the same as another when the two share the hash at
// some checkpoint c and the prefix they share, at least c and perhaps up to
// the next checkpoint less one, may be more than half of the shorter game.
// Every pair whose first half (and more) of the shorter game's pieces rest
// alike is caught; a pair caught shares more than the first three eighths
// of the shorter game (no checkpoint is more than 4/3 of the one before),
// and at least four pieces.

#include <array>
#include <cstdint>
#include <vector>

namespace board {

struct RestingPlace {
    int16_t colour = 0;  // the piece's colour, negative for a super piece
    int16_t row = 0, col = 0;
    uint16_t shape = 0;  // the blocks of its 4x4 matrix as it came to rest, one bit each

    bool operator==(const RestingPlace&) const = default;
};

// Enough for a game of the verifier's most ticks: some 500,000 pieces.
constexpr int play_checkpoints = 48;

// The checkpoint series: play_checkpoint(0) is 4, each about 1.25 times
// the one before.
int64_t play_checkpoint(int index);

struct PlayPrint {
    int32_t deal = 0;     // the calendar second modulo 2048
    uint32_t pieces = 0;  // pieces that came to rest
    // The hash of the deal and the first play_checkpoint(i) resting places,
    // for each checkpoint within pieces; 0 beyond them.
    std::array<int64_t, play_checkpoints> prefix{};

    // How many checkpoints the game reaches.
    int checkpoints() const;
};

PlayPrint play_print(int deal, const std::vector<RestingPlace>& rests);

// True when a game whose first play_checkpoint(index) pieces rest as
// another's is the same game by the rule above, the games being of pieces_a
// and pieces_b pieces.
bool same_play_at(int index, int64_t pieces_a, int64_t pieces_b);
// The rule on two whole prints of one deal.
bool same_play(const PlayPrint& a, const PlayPrint& b);

}  // namespace board
