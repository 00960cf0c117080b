#pragma once
// What a game did, in a few hundred bytes however long it lasted: where
// each piece came to rest (its colour, row, column and turned shape), kept
// as hashes of the deal and of the first c resting places for a fixed,
// roughly geometric series of checkpoints c (4, 6, 10, 16, 25, 39, 61, 95,
// 149, ..., each about 1.56 times the one before): 11 for a game of 400
// pieces, 16 for one of 4,000, never more than 28. Two games on one deal
// whose first c pieces rest alike share the hash at c, so a game's copies
// are found by looking its hashes up, whatever keys differ.
//
// The rule: a game is the same as another when the two share the hash at
// some checkpoint c and the prefix they share, at least c and perhaps up to
// the next checkpoint less one, may be more than half of the shorter game.
// Every pair whose first half (and more) of the shorter game's pieces rest
// alike is caught. A pair caught at checkpoint c shares at least c pieces
// of a shorter game of fewer than 2 (next - 1) pieces, next the checkpoint
// after c, and c / (2 (next - 1)) is at least 0.32 for every checkpoint
// of the series (none is more than 5/3 of the one before): a pair caught
// shares more than three tenths of the shorter game, and at least four
// pieces.
//
// The checkpoints are every other one of an earlier series, each about
// 1.25 times the one before, and keep its hashes (each mixed with its
// place in that series), so the hashes an older server stored for an entry
// still find its copies.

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

// Enough for a game of the verifier's most ticks: some 500,000 pieces, fewer
// than the last checkpoint.
constexpr int play_checkpoints = 28;

// The checkpoint series: play_checkpoint(0) is 4, then 6, 10, 15, ...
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
