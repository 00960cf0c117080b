#pragma once
// The title line, the frame line and the bottom line around the arena.

void draw_status_frame();
void show_status();
void show_tovlaks();
void show_next_piece_name();
