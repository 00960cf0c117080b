/*
 * Writes the fixed texts of the title page at set screen positions: a credits line, a start prompt
 * and one help box at a time. The box lines are kept as UTF-8 and converted to code page 437 on
 * the way out, while the credits line is plain ASCII and goes out as it stands. Nothing here sets
 * a colour or clears the screen, so the caller draws the frame first and each new box simply
 * overwrites the last.
 */
#include "screens/help_pages.h"

#include "platform/code_page.h"
#include "platform/text_screen.h"
#include "screens/page_text.h"

namespace {

// 79 characters, the version in columns 75 to 79.
constexpr const char credits_line[] =
    " TOVLAK  (C) 2026 The TOVLAK project  -  made by the TOVLAK contributors  v1.01";
// The terminating zero counts in sizeof, hence the minus one.
static_assert(sizeof credits_line - 1 == 79);

// Rows follow the order of HelpBox, which indexes them. The blanks around a narrower box are part
// of its text: they wipe the edges of a wider box shown before it.
constexpr const char* help_boxes[help_box_count][6] = {
    {
        "     ┌───────────────────────┤ Player Objectives ├────────────────────────┐",
        "     │             Score lots of points by completing columns             │",
        "     │    Complete column quota before overflowing arena for next level   │",
        "     │     Use next piece indicator to anticipate placement problems      │",
        "     │      Pounding 'R' key calls out a TOVLAK to pack an arena row      │",
        "     └────────────────────────────────────────────────────────────────────┘",
    },
    {
        "            ┌─────────────────┤ Control Surfaces ├─────────────────┐       ",
        "            │         Arrows up and down control altitude          │       ",
        "            │           Arrow left slams home any piece            │       ",
        "            │    Space bar rotates a piece clockwise 90 degrees    │       ",
        "            │     For those with a nosey boss, try the F10 key     │       ",
        "            └──────────────────────────────────────────────────────┘       ",
    },
    {
        "       ┌────────────────────────┤ What Scores ├─────────────────────────┐  ",
        "       │  Placing a piece in the arena scores : #Blocks x [Level + 10]  │  ",
        // "scroes" is the game's own spelling, kept as it was (QUIRKS.md).
        "       │  Completing a column in the arena scroes       :  500 x Level  │  ",
        "       │  Completing extra columns in the arena scores  : 1000 x Level  │  ",
        "       │  Super Piece in a completed column scores      :  150 x Level  │  ",
        "       └────────────────────────────────────────────────────────────────┘  ",
    },
    {
        "      ┌─────────────────────────┤ Contribution ├─────────────────────────┐  ",
        "      │   If TOVLAK brightens your coffee breaks, please help it grow:   │  ",
        "      │     send fixes, ideas or pieces towards its latest release.      │  ",
        "      │                                                                  │  ",
        "      │     The TOVLAK project  -  see the project's repository page     │  ",
        "      └──────────────────────────────────────────────────────────────────┘  ",
    },
};

}  // namespace

void write_credits_line() {
    set_text_position(12, 1);
    output_text(credits_line);
    output_text("\n\n");
}

// Row 21 lies below the boxes, which end on row 19, so changing the box leaves the prompt
// standing.
void write_start_prompt() { write_page_text(21, 23, "Press any key to start TOVLAK....."); }

// The index is not checked: box must be from 0 to help_box_count - 1.
void write_help_box(int16_t box) {
    // One text with a line feed after each of the first five lines.
    std::string text;
    for (int i = 0; i < 6; ++i) {
        // No line feed follows the sixth line, so five feeds lead from row 14 to row 19 and the
        // cursor stays there.
        text += cp437_text(help_boxes[box][i]);
        if (i < 5) text += '\n';
    }
    set_text_position(14, 1);
    output_text(text.c_str());
}
