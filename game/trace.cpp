#include "game/trace.h"

#include <cstdio>

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"

namespace {
std::string* sink = nullptr;
char line[160];
uint64_t ticks = 0;

void emit() {
    sink->append(line);
    sink->push_back('\n');
}
}  // namespace

void set_trace_sink(std::string* out) { sink = out; }
std::string* trace_sink() { return sink; }
void count_tick() { ++ticks; }
uint64_t ticks_played() { return ticks; }

void trace_level_start() {
    if (!sink) return;
    std::snprintf(line, sizeof line, "level %d quota %d tovs %d", game.level, game.columns_to_fill,
                  game.tovlaks_in_hand);
    emit();
}

void trace_piece() {
    if (!sink) return;
    std::snprintf(line, sizeof line, "piece row %d col %d score %ld quota %d tovs %d next %d rest %d",
                  game.piece_row, game.piece_col, static_cast<long>(game.score), game.columns_to_fill,
                  game.tovlaks_in_hand, game.next_piece, game.rest_state);
    emit();
}

void trace_action(const char* name, int16_t key) {
    if (!sink) return;
    std::snprintf(line, sizeof line, "action %s key %d score %ld quota %d rest %d", name, key,
                  static_cast<long>(game.score), game.columns_to_fill, game.rest_state);
    emit();
}

void trace_game_end(int16_t result) {
    if (!sink) return;
    std::snprintf(line, sizeof line, "end result %d score %ld level %d", result, static_cast<long>(game.score),
                  game.level);
    emit();
    sink->append("arena\n");
    for (int r = 1; r <= field_rows; ++r) {
        for (int c = 1; c <= last_completable_column; ++c) {
            std::snprintf(line, sizeof line, c == 1 ? "%d" : " %d", cell(r, c));
            sink->append(line);
        }
        sink->push_back('\n');
    }
}

void trace_note(const char* text) {
    if (!sink) return;
    sink->append(text);
    sink->push_back('\n');
}
