#pragma once
// One line per game event, for replays. Nothing is written unless a sink
// has been set.

#include <cstdint>
#include <string>

// Lines are appended to out; nullptr turns the trace off.
void set_trace_sink(std::string* out);
// Where lines go now (nullptr: nowhere).
std::string* trace_sink();

void trace_level_start();
void trace_piece();
void trace_action(const char* name, int16_t key);
void trace_game_end(int16_t result);
void trace_note(const char* text);

// Ticks of ordinary and action pieces since start-up, for the timed replay.
void count_tick();
uint64_t ticks_played();
