#include "screens/action_pages.h"

#include <string>

#include "action/action_catalogue.h"
#include "action/pop_block.h"
#include "action/raygun.h"
#include "game/arena.h"
#include "game/game_state.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "screens/demo_heap.h"
#include "screens/page_text.h"

namespace {

// The anchor the pages draw around: the heap's middle block.
constexpr int16_t anchor_row = 11, anchor_column = 4;

int16_t from_anchor_row(int offset) { return static_cast<int16_t>(game.piece_row + offset); }
int16_t from_anchor_column(int offset) { return static_cast<int16_t>(game.piece_col + offset); }

// The ray of a RayGun frame in column c: three cells left of the gun.
void draw_ray_of_frame(int16_t row, int16_t c) {
    for (int k = 1; k <= 3; ++k) draw_ray(row, static_cast<int16_t>(c - k));
}

void draw_page_cell(const PageCell& what) {
    const int16_t row = from_anchor_row(what.row_offset), col = from_anchor_column(what.col_offset);
    switch (what.drawing) {
    case PageCell::none: break;
    case PageCell::block:
        set_colour(what.colour);
        draw_block(row, col);
        break;
    case PageCell::super_block:
        set_colour(what.colour);
        draw_super_block(row, col);
        break;
    case PageCell::popped: pop_block(row, col); break;
    }
}

// 80 characters: 4 blanks, the box from column 5 to 75, 5 blanks.
std::string box_line(const std::string& inside) {
    return "    │" + inside + "│     ";
}
std::string rule(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "─";
    return s;
}

// Plays the frames; false when a key cut them short (the key is consumed).
bool play_frames(const ActionPiece& piece) {
    const ActionPage& page = piece.page;
    const int16_t row = from_anchor_row(page.image_row_offset);
    for (int16_t c = 9; c >= page.last_frame_column; --c) {
        const bool fires = page.ray_down_to_column != 0 && c >= page.ray_down_to_column;
        set_colour(piece.colour);
        piece.image(row, c, -1);
        if (fires) {
            set_colour(colour_red);
            draw_ray_of_frame(row, c);
        }
        const int16_t key = wait_key_seconds(1);
        set_colour(colour_background);
        // Erased after the wait: the block the ray hit and the ray, the
        // block the Rubber stands on, then the image itself.
        if (fires) {
            draw_block(row, static_cast<int16_t>(c - 3));
            draw_ray_of_frame(row, c);
        }
        if (page.rubs_out_blocks) draw_block(row, c);
        if (c >= page.frames_stay_left_of) piece.image(row, c, 0);
        if (key >= 0) return false;
    }
    return true;
}

// Writes the piece's page, six lines over rows 14 to 19.
void write_action_page(const ActionPiece& piece) {
    const ActionPage& p = piece.page;
    const std::string name = piece.name;
    const std::string title = "┤ " + name + " ├";
    const int before_title = p.title_column - 16;                         // columns 16 up to the title
    const int after_title = 74 - (p.title_column + static_cast<int>(name.size()) + 3);
    auto description = [&p](int line) {
        std::string text = p.description[line];
        text.resize(48, ' ');
        return box_line(std::string(21, ' ') + text);
    };
    const std::string lines[6] = {
        "    ┌" + rule(9) + "╥" + rule(before_title) + title + rule(after_title) + "┐     ",
        box_line(std::string(69, ' ')),
        description(0),
        description(1),
        box_line(std::string(69, ' ')),
        "    └" + rule(9) + "╨" + rule(59) + "┘     ",
    };
    for (int16_t i = 0; i < 6; ++i) write_page_text(static_cast<int16_t>(14 + i), 1, lines[i].c_str());
}

}  // namespace

int16_t introduce_action_pieces() {
    write_page_text(geometry.bottom_row, 63, "         ");   // the last piece's name
    game.piece_row = anchor_row;
    game.piece_col = anchor_column;
    blank_text_rows(12, 9);
    write_page_text(12, 18, "Introducing the Action Pieces of TOVLAK.....");
    int16_t key = -1;
    for (const ActionPiece& piece : action_pieces) {
        if (!has_page(piece)) continue;
        write_action_page(piece);
        if (piece.page.heap_colour) {
            set_colour(piece.page.heap_colour);
            draw_demo_heap();
        }
        key = wait_key_seconds(2);
        if (key > 0) return key;
        if (key == 0) continue;
        if (!play_frames(piece)) {
            key = 0;
            continue;
        }
        for (const PageCell& what : piece.page.after_state) draw_page_cell(what);
        key = wait_key_seconds(2);
        if (key > 0) return key;
    }
    return key;
}
