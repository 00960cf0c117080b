// Placeholder until the status bar lands.
#include "screens/status_bar.h"

#include "platform/graphics.h"

void draw_status_frame() { clear_screen(0); }
void show_status() {}
void show_tovlaks() {}
void show_next_piece_name() {}
