#pragma once
// Helpers for running action pieces on the headless host: rows written as
// text, the entry row chosen through the generator, keys given per tick.

#include <string>
#include <vector>

#include "game/constants.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "platform/video.h"
#include "screen_pixels.h"

// '.' empty, 'A' to 'O' ordinary blocks of colours 1 to 15, 'a' to 'o'
// super blocks of colours 1 to 15.
inline int16_t cell_from_char(char ch) {
    if (ch >= 'A' && ch <= 'O') return static_cast<int16_t>(ch - 'A' + 1);
    if (ch >= 'a' && ch <= 'o') return static_cast<int16_t>(-(ch - 'a' + 1));
    return 0;
}
inline char char_from_cell(int16_t v) {
    if (v > 0) return static_cast<char>('A' + v - 1);
    if (v < 0) return static_cast<char>('a' - v - 1);
    return '.';
}

class ActionTest : public HeadlessTest {
protected:

    // Fills row `row` from column 1 with the cells of `text`.
    static void set_row(int16_t row, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            cell(row, static_cast<int>(i) + 1) = cell_from_char(text[i]);
    }
    static std::string row_text(int16_t row, int columns) {
        std::string s;
        for (int c = 1; c <= columns; ++c) s += char_from_cell(cell(row, c));
        return s;
    }

    // The next action piece enters at `row`.
    static uint32_t enter_at_row(int16_t row) {
        return state_where([row] { return random_below(15) + 1 == row; });
    }

    // Makes `code` waiting when tick `tick` of the next run polls the
    // keyboard (tick 0 targets column 33). Outside demo mode every tick
    // polls exactly once.
    void key_at_tick(int tick, int code) {
        host().feed_key_at_call(host().key_waiting_calls() + static_cast<uint64_t>(tick), code);
    }
};
