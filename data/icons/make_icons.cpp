// Draws the program's icons from its own title page: runs the program on
// the headless host until the title is up, reads the title blocks back off
// the screen, stacks the word in two lines on a square of the background
// colour and writes it at 32, 64, 128, 192, 256 and 512 pixels. The window
// sets the 64-pixel one as its icon (cmake/icons.cmake builds it into the
// program); the page's manifest names the 192- and 512-pixel ones.
//
//   tovlak_icons OUTPUT_DIR      writes OUTPUT_DIR/tovlak-SIZE.png

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/arena.h"
#include "toolbox/png_file.h"
#include "hosts/headless/headless_host.h"
#include "program/options.h"
#include "program/run_program_on.h"

namespace {

constexpr int title_rows = 5, title_columns = 31;
constexpr int first_arena_row = 2, first_arena_column = 2;  // where the title page puts it
constexpr int64_t title_up_ms = 3000;                       // well inside its 10-second wait
constexpr int cell_px = 19;                                  // a cell is 19 x 19 at 640 x 350

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool shoot_title_page(Picture& screen) {
    std::string shot = "/tmp/tovlak-icons-" + std::to_string(getpid()) + ".png";
    std::string scores = "/tmp/tovlak-icons-" + std::to_string(getpid()) + ".scr";
    tovlak::HeadlessHost host;
    host.add_shot(title_up_ms, shot);
    host.end_at_ms(title_up_ms + 100);
    Options options;
    options.scores_path = scores;
    tovlak::run_program_on(host, options);
    bool ok = tovlak::read_png(shot, screen.width, screen.height, screen.rgb);
    std::remove(shot.c_str());
    std::remove(scores.c_str());
    return ok && screen.width == 640 && screen.height == 350;
}

// The pixels of arena cell (r, c) on the screen.
int cell_x(int c) { return (c - 1) * cell_px; }
int cell_y(int r) { return geometry.arena_top + (r - 1) * cell_px; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovlak_icons OUTPUT_DIR\n");
        return 2;
    }
    Picture screen;
    if (!shoot_title_page(screen)) {
        std::fprintf(stderr, "tovlak_icons: no picture of the title page\n");
        return 1;
    }
    // Arena cell (1, 1) is never part of the title: it shows the background.
    const uint32_t background = screen.at(cell_x(1) + cell_px / 2, cell_y(1) + cell_px / 2);
    bool set[title_rows][title_columns] = {};
    std::vector<bool> used(title_columns, false);
    for (int i = 0; i < title_rows; ++i)
        for (int j = 0; j < title_columns; ++j) {
            int x = cell_x(j + first_arena_column) + cell_px / 2;
            int y = cell_y(i + first_arena_row) + cell_px / 2;
            set[i][j] = screen.at(x, y) != background;
            if (set[i][j]) used[j] = true;
        }
    auto first = std::find(used.begin(), used.end(), true);
    if (first == used.end()) {
        std::fprintf(stderr, "tovlak_icons: the title page shows no title blocks\n");
        return 1;
    }
    int left = static_cast<int>(first - used.begin());
    int right = title_columns - 1 - static_cast<int>(std::find(used.rbegin(), used.rend(), true) - used.rbegin());
    // Break the word at the empty column nearest its middle, so the icon
    // shows it in two lines.
    int middle = (left + right) / 2, split = -1;
    for (int d = 0; d <= right - left && split < 0; ++d) {
        if (middle - d > left && !used[middle - d]) split = middle - d;
        else if (middle + d < right && !used[middle + d]) split = middle + d;
    }
    struct Line { int from, to; };
    std::vector<Line> lines;
    if (split < 0) lines = {{left, right}};
    else {
        int end1 = split, start2 = split;
        while (end1 > left && !used[end1]) --end1;
        while (start2 < right && !used[start2]) ++start2;
        lines = {{left, end1}, {start2, right}};
    }
    int width_cells = 0;
    for (auto& l : lines) width_cells = std::max(width_cells, l.to - l.from + 1);
    int height_cells = static_cast<int>(lines.size()) * title_rows + static_cast<int>(lines.size()) - 1;
    const int side_cells = std::max(width_cells, height_cells);

    // Each size puts every title cell on a whole number of pixels, so that
    // the letters keep sharp edges: a cell's margin around the word where
    // there is room, at least two pixels a cell (at 32 pixels the word
    // spans the icon). Small cells take the block's face colour, larger ones
    // its picture averaged down.
    for (int size : {32, 64, 128, 192, 256, 512}) {
        const int px = std::max(2, size / (side_cells + 2));
        const int ox = (size - width_cells * px) / 2, oy = (size - height_cells * px) / 2;
        std::vector<uint32_t> out(static_cast<size_t>(size) * size, background);
        for (size_t n = 0; n < lines.size(); ++n) {
            int line_left = (width_cells - (lines[n].to - lines[n].from + 1)) / 2;
            for (int i = 0; i < title_rows; ++i)
                for (int j = lines[n].from; j <= lines[n].to; ++j) {
                    if (!set[i][j]) continue;
                    int sx = cell_x(j + first_arena_column), sy = cell_y(i + first_arena_row);
                    int dx = ox + (line_left + j - lines[n].from) * px;
                    int dy = oy + (static_cast<int>(n) * (title_rows + 1) + i) * px;
                    for (int y = 0; y < px; ++y)
                        for (int x = 0; x < px; ++x) {
                            uint32_t colour = screen.at(sx + cell_px / 2, sy + cell_px / 2);
                            if (px >= 6) {
                                int x0 = x * cell_px / px, x1 = std::max(x0 + 1, (x + 1) * cell_px / px);
                                int y0 = y * cell_px / px, y1 = std::max(y0 + 1, (y + 1) * cell_px / px);
                                uint64_t r = 0, g = 0, b = 0, count = 0;
                                for (int cy = y0; cy < y1; ++cy)
                                    for (int cx = x0; cx < x1; ++cx) {
                                        uint32_t p = screen.at(sx + cx, sy + cy);
                                        r += p >> 16 & 0xFF, g += p >> 8 & 0xFF, b += p & 0xFF, ++count;
                                    }
                                colour = static_cast<uint32_t>((r / count) << 16 | (g / count) << 8 | (b / count));
                            }
                            out[static_cast<size_t>(dy + y) * size + dx + x] = colour;
                        }
                }
        }
        std::string path = std::string(argv[1]) + "/tovlak-" + std::to_string(size) + ".png";
        if (!tovlak::write_png(path, size, size, out)) {
            std::fprintf(stderr, "tovlak_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
