#include "screens/action_pages.h"

#include <string>

#include "action/bomber.h"
#include "action/flipper.h"
#include "action/plunger.h"
#include "action/pop_block.h"
#include "action/popper.h"
#include "action/raygun.h"
#include "action/rubber.h"
#include "action/shooter.h"
#include "action/stuffer.h"
#include "action/tovlak.h"
#include "game/arena.h"
#include "game/game_state.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "screens/demo_heap.h"
#include "screens/page_text.h"

namespace {

int16_t R() { return game.piece_row; }
int16_t C() { return game.piece_col; }
int16_t at(int16_t base, int offset) { return static_cast<int16_t>(base + offset); }

void block_in(int16_t colour, int16_t row, int16_t col) {
    set_colour(colour);
    draw_block(row, col);
}

// Images without an accent, in the shape of those with one.
void draw_plain_block(int16_t row, int16_t col, int16_t) { draw_block(row, col); }
void draw_popper_image(int16_t row, int16_t col, int16_t) { draw_popper(row, col); }
void draw_raygun_image(int16_t row, int16_t col, int16_t) { draw_raygun(row, col); }

// Extra drawing of a frame: before its wait (`during`) and after it, in
// colour 0, before the image itself is erased (`after`).
void raygun_ray(int16_t c) {
    if (c < 7) return;
    set_colour(10);
    for (int k = 1; k <= 3; ++k) draw_ray(R(), at(c, -k));
}
void raygun_hit(int16_t c) {
    if (c < 7) return;
    draw_block(R(), at(c, -3));
    for (int k = 1; k <= 3; ++k) draw_ray(R(), at(c, -k));
}
void rubber_rub(int16_t c) { draw_block(R(), c); }

void tovlak_after() {
    block_in(0, R(), at(C(), 2));
    block_in(5, R(), at(C(), 1));
}
void popper_after() { pop_block(R(), at(C(), 2)); }
void bomber_after() {
    block_in(0, R(), at(C(), 2));
    block_in(0, at(R(), 1), at(C(), 1));
}
void flipper_after() {
    block_in(0, R(), at(C(), 2));
    block_in(0, R(), C());
    block_in(14, R(), at(C(), 1));
}
void stuffer_after() {
    block_in(0, R(), at(C(), 2));
    block_in(5, at(R(), -1), at(C(), 2));
}
void plunger_after() {
    block_in(0, at(R(), -1), C());
    block_in(14, at(R(), -1), at(C(), 1));
}
void shooter_after() {
    set_colour(5);
    draw_super_block(R(), at(C(), 2));
}

struct ActionPage {
    const char* name;
    int16_t title_column;          // where "┤" stands
    const char* description[2];
    int16_t heap_colour;           // 0: no heap
    void (*draw)(int16_t row, int16_t col, int16_t accent);
    int16_t image_colour;
    int16_t image_row_offset;      // from the anchor row
    int16_t last_column;           // frames run from column 9 down to this
    int16_t lowest_erased_column;  // frames left of this stay on screen
    void (*during_frame)(int16_t c);
    void (*after_frame)(int16_t c);
    void (*after_state)();
};

const ActionPage pages[action_page_count] = {
    {"Tovlak", 35, {"Slides those embarrassing mistakes away and", "fills those worthless spaces quickly and easily"},
     5, draw_tovlak, 12, 0, 7, 0, nullptr, nullptr, tovlak_after},
    {"Stamper", 35, {"Fills those wide open spaces quickly and easly", "with such a wonderfully colored piece ($$$)"},
     0, draw_plain_block, 4, 0, 4, 7, nullptr, nullptr, nullptr},
    {"Popper", 36, {"Deflates those pesky blocks that just seem to", "get in the way of those big point rounds"},
     14, draw_popper_image, 9, 0, 7, 0, nullptr, nullptr, popper_after},
    {"Rubber", 36, {"Erases those blocks with no hesitation to clear", "the way for your next game piece"},
     5, draw_rubber, 6, 0, 4, 0, nullptr, rubber_rub, nullptr},
    {"RayGun", 36, {"Zaps those blocks away with a touch of the", "trigger so your score can become much bigger"},
     14, draw_raygun_image, 11, 0, 4, 0, raygun_ray, raygun_hit, nullptr},
    {"Bomber", 35, {"When the pieces you are issued give you fits,", "use those bombs to blow them to bits"},
     5, draw_bomber, 2, 0, 7, 0, nullptr, nullptr, bomber_after},
    {"Flipper", 35, {"For those times when one block in a row is all", "you need, flip it into shape"},
     14, draw_flipper, 3, 0, 7, 0, nullptr, nullptr, flipper_after},
    {"Stuffer", 35, {"When row after row is lost by those small open", "spaces, cram them up and cram them down"},
     5, draw_stuffer, 8, 1, 7, 0, nullptr, nullptr, stuffer_after},
    {"Plunger", 35, {"When the blocks seem to be somewhat constricted", "use the plunger to make them regular"},
     14, draw_plunger, 1, -1, 5, 0, nullptr, nullptr, plunger_after},
    {"Shooter", 35, {"For those who want to pump it up, use the", "super juice in the hypo to beef up the block"},
     5, draw_shooter, 15, 0, 7, 0, nullptr, nullptr, shooter_after},
};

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
bool play_frames(const ActionPage& page) {
    const int16_t row = at(R(), page.image_row_offset);
    for (int16_t c = 9; c >= page.last_column; --c) {
        set_colour(page.image_colour);
        page.draw(row, c, -1);
        if (page.during_frame) page.during_frame(c);
        const int16_t key = wait_key_seconds(1);
        set_colour(0);
        if (page.after_frame) page.after_frame(c);
        if (c >= page.lowest_erased_column) page.draw(row, c, 0);
        if (key >= 0) return false;
    }
    return true;
}

}  // namespace

void write_action_page(int16_t page) {
    const ActionPage& p = pages[page];
    const std::string title = "┤ " + std::string(p.name) + " ├";
    const int before_title = p.title_column - 16;                         // columns 16 up to the title
    const int after_title = 74 - (p.title_column + static_cast<int>(std::string(p.name).size()) + 3);
    const std::string lines[6] = {
        "    ┌" + rule(9) + "╥" + rule(before_title) + title + rule(after_title) + "┐     ",
        box_line(std::string(69, ' ')),
        box_line(std::string(21, ' ') + std::string(p.description[0]).append(48 - std::string(p.description[0]).size(), ' ')),
        box_line(std::string(21, ' ') + std::string(p.description[1]).append(48 - std::string(p.description[1]).size(), ' ')),
        box_line(std::string(69, ' ')),
        "    └" + rule(9) + "╨" + rule(59) + "┘     ",
    };
    for (int16_t i = 0; i < 6; ++i) write_page_text(static_cast<int16_t>(14 + i), 1, lines[i].c_str());
}

int16_t introduce_action_pieces() {
    write_page_text(geometry.bottom_row, 63, "         ");   // the last piece's name
    game.piece_row = 11;
    game.piece_col = 4;
    blank_text_rows(12, 9);
    write_page_text(12, 18, "Introducing the Action Pieces of TOVLAK.....");
    int16_t key = -1;
    for (int16_t i = 0; i < action_page_count; ++i) {
        const ActionPage& page = pages[i];
        write_action_page(i);
        if (page.heap_colour) {
            set_colour(page.heap_colour);
            draw_demo_heap();
        }
        key = wait_key_seconds(2);
        if (key > 0) return key;
        if (key == 0) continue;
        if (!play_frames(page)) {
            key = 0;
            continue;
        }
        if (page.after_state) page.after_state();
        key = wait_key_seconds(2);
        if (key > 0) return key;
    }
    return key;
}
