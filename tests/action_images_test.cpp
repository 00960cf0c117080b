// The images of the eleven action pieces, the ray and the Stuffer's jaws, one
// table: each drawn in both modes, with and without its accent, checked
// pixel by pixel, kept inside its cell, erased by colour 0 and invisible
// right of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "action/bomber.h"
#include "action/filler.h"
#include "action/flipper.h"
#include "action/image_drawing.h"
#include "action/plunger.h"
#include "action/popper.h"
#include "action/raygun.h"
#include "action/rubber.h"
#include "action/shooter.h"
#include "action/stamper.h"
#include "action/stuffer.h"
#include "action/tovlak.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "host/framebuffer.h"
#include "platform/video.h"
#include "test_files.h"

namespace {

// A pixel of an image: 'm' in the piece's colour, 'a' in the accent colour
// (the piece's colour when drawn without accent), '0' untouched.
struct ImagePoint {
    int x, y;
    char part;
};
using Points = std::vector<ImagePoint>;

// The ray, and the jaws with and without their arrow, in the form every
// image is drawn in.
void ray_image(int16_t row, int16_t col, int16_t) { draw_ray(row, col); }
void upper_jaw_with_arrow(int16_t row, int16_t col, int16_t accent) { draw_stuffer_upper(row, col, -1, accent); }
void lower_jaw_with_arrow(int16_t row, int16_t col, int16_t accent) { draw_stuffer_lower(row, col, -1, accent); }
void upper_jaw_alone(int16_t row, int16_t col, int16_t accent) { draw_stuffer_upper(row, col, 0, accent); }
void lower_jaw_alone(int16_t row, int16_t col, int16_t accent) { draw_stuffer_lower(row, col, 0, accent); }

Points tovlak_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 1, y + 1, 'm'}, {l + 7, y + h - 2, 'm'}, {l, y + 1, '0'}, {l + 1, y, '0'},
        {l + 1, y + h - 1, '0'},                       // the head
        {r - 2, y + 6, 'm'}, {r - 1, y + 6, '0'},     // the shaft
        {l + 8, y + 2, 'a'}, {l + 13, y + 3, 'a'}, {l + 14, y + 3, '0'},
        {l + 13, y + h - 4, 'a'}, {l + 8, y + h - 3, 'a'},  // the barbs
    };
}

Points popper_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height, m = y + (h - 3) / 2;
    return {
        {r - 6, y + 1, 'm'}, {r - 4, y + h - 4, 'm'}, {r - 3, y + 1, '0'},  // the grip
        {l + 1, m, 'm'}, {l, m, '0'}, {r - 4, m - 2, 'm'}, {r - 4, m + 2, 'm'},
        {(l + r) / 2, m, 'm'},
    };
}

Points rubber_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 1, y + 3, 'm'}, {r - 4, y + h - 8, 'm'}, {l + 1, y + 2, '0'}, {l, y + 3, '0'},
        {r - 3, y + 4, 'a'}, {l + 2, y + h - 7, 'a'}, {r - 2, y + 5, 'a'}, {l + 3, y + h - 6, 'a'},
        {r - 1, y + 5, '0'}, {r - 2, y + h - 5, '0'},
    };
}

Points raygun_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 3, y + 1, 'm'}, {l + 4, y + 1, 'm'}, {l + 5, y + 1, '0'},    // front sight
        {r - 4, y + 1, 'm'}, {r - 2, y + 2, 'm'},                          // rear sight
        {r - 10, y + 5, 'm'}, {r - 8, y + h - 6, 'm'}, {r - 5, y + h - 6, 'm'},  // grip
        {l + 2, y + 2, 'm'}, {r - 4, y + 4, 'm'}, {l + 2, y + 5, '0'},    // barrel
        {l + 1, y + 2, 'm'}, {l + 1, y + 3, 'm'}, {l, y + 2, '0'},        // muzzle
    };
}

Points ray_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top;
    return {
        {l + 1, y + 2, 'm'}, {l + 10, y + 7, 'm'}, {r, y + 2, 'm'}, {r, y + 3, 'm'},
        {l + 10, y + 8, 'm'}, {l + 1, y + 3, 'm'}, {l, y + 2, '0'}, {l + 10, y + 9, '0'},
    };
}

Points bomber_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {(l + 1 + r - 3) / 2, (y + 6 + y + h - 9) / 2, 'm'},  // the body
        {r - 9, y + 4, 'a'}, {r - 2, y + 6, 'a'}, {r - 1, y + 5, '0'},      // upper fin
        {r - 9, y + h - 9, 'a'}, {r - 2, y + h - 7, 'a'},                   // lower fin
        {l + 1, y + 8, 'a'}, {l, y + 8, '0'},                               // the fuse
    };
}

// The Stamper is an ordinary block.
Points stamper_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 1, y + 1, 'm'}, {r - 4, y + h - 4, 'm'}, {r - 2, y + h - 2, 'm'},
        {r - 3, y + h - 3, '0'}, {l, y, '0'}, {r - 1, y + h - 1, '0'},
    };
}

// In an odd column the chevrons point right.
Points flipper_points_odd(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 4, y + 6, 'm'},      {l + 4, y + h - 7, 'm'},  {l + 9, y + 6, 'm'},
        {r - 8, y + 3, 'a'},      {r - 2, y + h - 10, 'a'}, {r - 8, y + h - 4, 'a'},
        {r - 8, y + 4, 'a'},      {r - 3, y + h - 10, 'a'}, {r - 8, y + h - 5, 'a'},
        {r - 8, y + 5, 'a'},      {r - 4, y + h - 10, 'a'}, {r - 8, y + h - 6, 'a'},
        {l + 1, y + h - 10, '0'}, {l + 3, y + 3, '0'},      {r - 1, y + h - 10, '0'},
    };
}

// In an even column they point left.
Points flipper_points_even(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 7, y + 3, 'a'}, {l + 1, y + h - 10, 'a'}, {l + 7, y + h - 4, 'a'},
        {l + 2, y + h - 10, 'a'}, {l + 3, y + h - 10, 'a'}, {l + 7, y + h - 6, 'a'},
        {r - 5, y + 6, 'm'}, {r - 5, y + h - 7, 'm'}, {r - 2, y + h - 10, '0'}, {l, y + h - 10, '0'},
    };
}

Points stuffer_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 5, y + 2, 'm'},      {r - 2, y + 2, 'm'},      {r - 5, y + 8, 'm'},
        {r - 2, y + h - 3, 'm'},  {l + 8, y + h - 9, 'm'},  {l + 11, y + 1, 'a'},
        {l + 3, y + 1, 'a'},      {l + 3, y + 7, 'a'},      {l + 1, y + h - 10, 'a'},
        {l + 3, y + h - 8, 'a'},  {l + 3, y + h - 2, 'a'},  {l + 11, y + h - 2, 'a'},
        {l + 2, y + 1, '0'},      {r - 1, y + 4, '0'},      {l + 4, y + h - 1, '0'},
    };
}

Points upper_jaw_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 5, y + 2, 'm'}, {r - 2, y + 6, 'm'}, {l + 8, y + 8, 'm'}, {l + 9, y + 9, 'a'},
        {l + 11, y + h - 6, 'a'}, {r - 6, y + 9, 'a'}, {l + 4, y + 2, '0'}, {l + 3, y + 1, '0'},
    };
}

Points lower_jaw_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 5, y + h - 3, 'm'}, {r - 2, y + h - 7, 'm'}, {r - 5, y + h - 9, 'm'},
        {l + 9, y + h - 10, 'a'}, {l + 11, y + 5, 'a'}, {r - 6, y + h - 10, 'a'},
        {l + 4, y + h - 3, '0'}, {l + 3, y + h - 2, '0'},
    };
}

// Without its arrow a jaw is its two bars only: nothing at the ends of the
// arrow (its tip falls on the bars in 11-pixel cells).
Points upper_jaw_alone_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top;
    return {
        {l + 5, y + 2, 'm'}, {r - 2, y + 6, 'm'}, {l + 8, y + 8, 'm'},
        {l + 9, y + 9, '0'}, {r - 6, y + 9, '0'}, {l + 4, y + 2, '0'},
    };
}

Points lower_jaw_alone_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 5, y + h - 3, 'm'}, {r - 2, y + h - 7, 'm'}, {r - 5, y + h - 9, 'm'},
        {l + 9, y + h - 10, '0'}, {r - 6, y + h - 10, '0'}, {l + 4, y + h - 3, '0'},
    };
}

Points shooter_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    const int m = y + 1 + (h - 3) / 2;
    return {
        {l + 1, m, 'm'},      {r - 2, m, 'm'},      {l + 5, m - 1, 'm'},  {r - 8, m + 1, 'm'},
        {r - 7, m - 3, 'm'},  {r - 7, m + 3, 'm'},  {r - 2, m - 2, 'm'},  {r - 2, m + 2, 'm'},
        {l + 6, m, 'a'},      {l + 10, m, 'a'},     {l + 11, m, 'm'},     {l + 5, m, 'm'},
        {l, m, '0'},          {r - 7, m - 4, '0'},  {r - 2, m - 3, '0'},  {l + 1, m - 1, '0'},
    };
}

Points plunger_points(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {r - 2, y + 8, 'm'},      {r - 2, y + h - 9, 'm'},  {l + 12, y + 8, 'm'},
        {l + 1, y + 3, 'a'},      {l + 3, y + h - 4, 'a'},  {l + 4, y + 5, 'a'},
        {l + 8, y + h - 10, 'a'}, {l + 4, y + h - 6, 'a'},  {l + 4, y + 6, 'a'},
        {l + 7, y + h - 10, 'a'}, {l + 5, y + h - 8, 'a'},  {r - 1, y + 8, '0'},
        {l, y + 5, '0'},          {l + 1, y + 2, '0'},      {l + 1, y + h - 3, '0'},
    };
}

// In an odd column the Filler's face is an outline, its features in the
// face's colour 14 too.
Points filler_points_odd(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {l + 9, y + 3, 'm'},      {l + 5, y + 6, 'a'},      {l + 7, y + 8, 'a'},
        {l + 7, y + 6, 'a'},      {l + 5, y + 8, 'a'},      {r - 6, y + 6, 'a'},
        {r - 8, y + 8, 'a'},      {r - 8, y + 6, 'a'},      {r - 6, y + 8, 'a'},
        {l + 5, y + h - 7, 'a'},  {l + 9, y + h - 5, 'a'},  {r - 9, y + h - 5, 'a'},
        {r - 5, y + h - 7, 'a'},  {l + 9, y + 8, 'a'},      {l + 7, y + h - 8, 'a'},
        {l + 9, y + h - 8, 'a'},  {r - 4, y + h / 2, '0'},  {l, y + h / 2, '0'},
        {l + 1, y + 3, '0'},      {r - 2, y + h - 3, '0'},
    };
}

// In an even column the face is filled and its features are in colour 13.
Points filler_points_even(const ImageBox& b) {
    const int l = b.left, r = b.right, y = b.top, h = b.height;
    return {
        {r - 4, y + h / 2, 'm'}, {l + 3, y + h / 2, 'm'}, {l + 6, y + 7, 'a'},
        {r - 7, y + 7, 'a'},     {l + 9, y + h - 5, 'a'}, {l, y + h / 2, '0'},
    };
}

struct ImageCase {
    const char* name;
    void (*draw)(int16_t row, int16_t col, int16_t accent);
    int16_t col;            // drawn in row 3 of this column
    int16_t colour;         // the current colour it is drawn in
    int16_t accent_colour;  // the colour of its accent parts
    Points (*points)(const ImageBox&);
};

const ImageCase image_cases[] = {
    {"Tovlak", draw_tovlak, 5, 12, 1, tovlak_points},
    {"Popper", draw_popper, 5, 9, 9, popper_points},
    {"Rubber", draw_rubber, 5, 6, 7, rubber_points},
    {"RayGun", draw_raygun, 5, 11, 11, raygun_points},
    {"Ray", ray_image, 5, 10, 10, ray_points},
    {"Bomber", draw_bomber, 5, 2, 15, bomber_points},
    {"Stamper", draw_stamper, 5, 4, 4, stamper_points},
    {"FlipperOddColumn", draw_flipper, 5, 3, 14, flipper_points_odd},
    {"FlipperEvenColumn", draw_flipper, 4, 3, 14, flipper_points_even},
    {"Stuffer", draw_stuffer, 5, 8, 5, stuffer_points},
    {"UpperJawWithArrow", upper_jaw_with_arrow, 5, 8, 1, upper_jaw_points},
    {"LowerJawWithArrow", lower_jaw_with_arrow, 5, 8, 1, lower_jaw_points},
    {"UpperJawAlone", upper_jaw_alone, 5, 8, 1, upper_jaw_alone_points},
    {"LowerJawAlone", lower_jaw_alone, 5, 8, 1, lower_jaw_alone_points},
    {"Shooter", draw_shooter, 5, 15, 5, shooter_points},
    {"Plunger", draw_plunger, 5, 1, 13, plunger_points},
    {"FillerOddColumn", draw_filler, 5, 14, 14, filler_points_odd},
    {"FillerEvenColumn", draw_filler, 4, 14, 13, filler_points_even},
};

// Failures name the image, not the bytes of its case.
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class ActionImage : public ActionTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ActionImage, PixelsInBothModesWithAndWithoutAccent) {
    const ImageCase& c = GetParam();
    for (int16_t adapter : {adapter_vga, adapter_cga}) {
        for (int16_t accent : {int16_t{-1}, int16_t{0}}) {
            SCOPED_TRACE(std::string(adapter == adapter_vga ? "16-colour" : "2-colour") +
                         (accent ? " with accent" : " without accent"));
            start(adapter);
            // The 2-colour mode shows every colour above 0 as its one colour.
            const int16_t top_colour = static_cast<int16_t>(framebuffer.colours - 1);
            auto shown = [&](int16_t v) { return std::min(v, top_colour); };
            set_colour(c.colour);
            c.draw(3, c.col, accent);
            const ImageBox b = image_box(3, c.col);
            for (const ImagePoint& p : c.points(b)) {
                const int16_t want = p.part == 'm'   ? shown(c.colour)
                                     : p.part == 'a' ? shown(accent ? c.accent_colour : c.colour)
                                                     : 0;
                EXPECT_EQ(framebuffer.at(p.x, p.y), want) << "at (L+" << p.x - b.left << ", Y+" << p.y - b.top << ")";
            }
            int outside = 0;
            for (int y = 0; y < framebuffer.height; ++y)
                for (int x = 0; x < framebuffer.width; ++x)
                    if (framebuffer.at(x, y) && (x < b.left || x > b.right || y < b.top || y >= b.top + b.height))
                        ++outside;
            EXPECT_EQ(outside, 0) << "pixels outside the cell (up to x = right)";
            set_colour(0);
            c.draw(3, c.col, 0);
            EXPECT_EQ(lit_pixels(), 0) << "colour 0 without accent erases it";
            set_colour(c.colour);
            c.draw(3, entry_column, accent);
            EXPECT_EQ(lit_pixels(), 0) << "drawn in the entry column, right of the screen";
        }
    }
}

// The image's box as text, a row of the text a row of pixels from x = L to
// x = R: '.' untouched, 'm' the piece's colour, 'a' the accent's, and in
// the 2-colour mode '#' for its one colour.
std::string box_picture(const ImageBox& b, int16_t colour, int16_t accent_colour) {
    std::string text;
    for (int y = b.top; y < b.top + b.height; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            const uint8_t v = framebuffer.at(x, y);
            text += v == 0                  ? '.'
                    : framebuffer.colours == 2 ? '#'
                    : v == colour           ? 'm'
                    : v == accent_colour    ? 'a'
                                            : '?';
        }
        text += '\n';
    }
    return text;
}

// The pictures of tests/fixtures/action_images.txt, each under a line
// "NAME 16" or "NAME 2" (its mode's colours), drawn with the accent.
std::map<std::string, std::string> golden_pictures() {
    std::map<std::string, std::string> pictures;
    std::string* at = nullptr;
    for (const std::string& line :
         test_files::lines_of(test_files::read_file(test_files::source_path("tests/fixtures/action_images.txt")))) {
        if (line.empty()) continue;
        if (line.find_first_not_of(".ma#") != std::string::npos) at = &pictures[line];
        else if (at) *at += line + "\n";
    }
    return pictures;
}

// Each image in both modes as its golden picture, with its accent and,
// with the accent parts in the piece's colour, without.
TEST_P(ActionImage, LooksLikeItsGoldenPicture) {
    static const std::map<std::string, std::string> golden = golden_pictures();
    const ImageCase& c = GetParam();
    for (int16_t adapter : {adapter_vga, adapter_cga}) {
        const std::string name = std::string(c.name) + (adapter == adapter_vga ? " 16" : " 2");
        const auto found = golden.find(name);
        for (int16_t accent : {int16_t{-1}, int16_t{0}}) {
            start(adapter);
            set_colour(c.colour);
            c.draw(3, c.col, accent);
            const std::string drawn = box_picture(image_box(3, c.col), c.colour, c.accent_colour);
            ASSERT_TRUE(found != golden.end()) << "no golden picture " << name << "; drawn:\n" << name << "\n" << drawn;
            std::string expected = found->second;
            if (!accent) std::replace(expected.begin(), expected.end(), 'a', 'm');
            EXPECT_EQ(drawn, expected) << name << (accent ? " with" : " without") << " accent, drawn:\n" << drawn;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ActionImage, ::testing::ValuesIn(image_cases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

}  // namespace
