/*
 * Appends one line of text per event to a string the caller owns, and counts ticks. The put
 * helpers use the sink without a check, so each trace function returns first when there is none.
 * Ticks are counted with or without a sink.
 */
#include "game/trace.h"

#include <charconv>
#include <string_view>

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"

namespace {
// Borrowed, not owned: the string must outlive its time as sink.
std::string* sink = nullptr;
uint64_t ticks = 0;

// Lines are written straight into the sink, numbers as printf's %d writes
// them: the board's workers write a trace for every game they verify.
void put(std::string_view text) { sink->append(text); }
void put(long value) {
    // Room enough for a 64-bit long, which takes at most 20 characters with its sign, so the
    // conversion can't run out of space.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // to_chars writes no terminating zero, so the end pointer sets the length.
    sink->append(digits, end);
}
void end_line() { sink->push_back('\n'); }
}  // namespace

void set_trace_sink(std::string* out) { sink = out; }
std::string* trace_sink() { return sink; }
void count_tick() { ++ticks; }
uint64_t ticks_played() { return ticks; }

void trace_level_start() {
    if (!sink) return;
    put("level ");
    put(game.level);
    put(" quota ");
    put(game.columns_to_fill);
    put(" tovs ");
    put(game.tovlaks_in_hand);
    end_line();
}

void trace_piece() {
    if (!sink) return;
    put("piece row ");
    put(game.piece_row);
    put(" col ");
    put(game.piece_col);
    put(" score ");
    put(static_cast<long>(game.score));
    put(" quota ");
    put(game.columns_to_fill);
    put(" tovs ");
    put(game.tovlaks_in_hand);
    put(" next ");
    put(game.next_piece);
    put(" rest ");
    put(game.rest_state);
    end_line();
}

void trace_action(const char* name, int16_t key) {
    if (!sink) return;
    put("action ");
    put(name);
    put(" key ");
    put(key);
    put(" score ");
    put(static_cast<long>(game.score));
    put(" quota ");
    put(game.columns_to_fill);
    put(" rest ");
    put(game.rest_state);
    end_line();
}

void trace_game_end(int16_t result) {
    if (!sink) return;
    // The result is the Escape code, 0 after an overflow, or the real key that ended a demo.
    put("end result ");
    put(result);
    put(" score ");
    put(static_cast<long>(game.score));
    put(" level ");
    put(game.level);
    end_line();
    put("arena\n");
    // Rows and columns count from 1, and the space goes before each cell but the first, so no line
    // ends in a blank.
    for (int r = 1; r <= field_rows; ++r) {
        for (int c = 1; c <= last_completable_column; ++c) {
            if (c > 1) put(" ");
            put(cell(r, c));
        }
        end_line();
    }
}

void trace_note(const char* text) {
    if (!sink) return;
    put(text);
    end_line();
}
