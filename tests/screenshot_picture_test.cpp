// Screenshots show the frame at 4:3 as the window does: twice the width,
// each pixel two wide, each row enlarged by a whole factor before it is
// brought to the height, so every row shows and only where two rows meet is
// the picture blended.

#include <gtest/gtest.h>

#include <vector>

#include "host/screenshot_picture.h"

using tovlak::ScreenPicture;

namespace {
uint32_t palette[256];

struct Frame {
    int width, height;
    std::vector<uint8_t> indexed;
};

// Columns (or rows) of colours 1, 2, 3, ... in turn.
Frame stripes(int width, int height, bool across) {
    Frame f{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) f.indexed[static_cast<size_t>(y) * width + x] = 1 + (across ? y : x) % 7;
    return f;
}

ScreenPicture picture_of(const Frame& f) {
    for (uint32_t i = 0; i < 256; ++i) palette[i] = (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (i * 53 % 256);
    return tovlak::four_thirds_picture(f.indexed.data(), f.width, f.height, palette);
}

uint32_t at(const ScreenPicture& p, int x, int y) { return p.rgb[static_cast<size_t>(y) * p.width + x]; }
}  // namespace

TEST(ScreenshotPicture, BothModesAreSavedAtFourToThree) {
    for (int height : {350, 200}) {
        const ScreenPicture p = picture_of(stripes(640, height, false));
        EXPECT_EQ(p.width, 1280) << height;
        EXPECT_EQ(p.height, 960) << height;
        EXPECT_EQ(p.rgb.size(), 1280u * 960u);
    }
}

TEST(ScreenshotPicture, EveryPixelIsTwoWideWithNoBlend) {
    const Frame f = stripes(640, 350, false);
    const ScreenPicture p = picture_of(f);
    for (int y : {0, 479, 959})
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(at(p, 2 * x, y), palette[f.indexed[x]]) << x;
            ASSERT_EQ(at(p, 2 * x + 1, y), palette[f.indexed[x]]) << x;
        }
}

TEST(ScreenshotPicture, EveryRowKeepsItsShareOfTheHeight) {
    for (int height : {350, 200}) {
        SCOPED_TRACE(height);
        const ScreenPicture p = picture_of(stripes(640, height, true));
        // Runs of output rows in one of the stripes' own colours: one run a
        // source row, and only a row where two source rows meet is blended.
        std::vector<int> runs;
        int blended = 0;
        for (int y = 0; y < p.height; ++y) {
            const uint32_t c = at(p, 0, y);
            bool pure = false;
            for (int i = 1; i <= 7; ++i) pure = pure || c == palette[i];
            if (!pure) {
                ++blended;
            } else if (y > 0 && c == at(p, 0, y - 1)) {
                ++runs.back();
            } else {
                runs.push_back(1);
            }
        }
        EXPECT_EQ(runs.size(), static_cast<size_t>(height)) << "every row shows";
        EXPECT_LT(blended, height) << "at most one blended row where two rows meet";
    }
}

// A frame saved as it was drawn (with --shot) gives the same screenshot as
// the frame itself.
TEST(ScreenshotPicture, ARawFrameGivesTheSameScreenshot) {
    Frame f = stripes(640, 350, false);
    for (size_t i = 0; i < f.indexed.size(); i += 7) f.indexed[i] = static_cast<uint8_t>(9 + i % 5);
    const ScreenPicture direct = picture_of(f);
    ScreenPicture raw{640, 350, {}};
    for (uint8_t c : f.indexed) raw.rgb.push_back(palette[c]);
    const ScreenPicture from_raw = tovlak::four_thirds_picture(raw);
    EXPECT_EQ(from_raw.width, direct.width);
    EXPECT_EQ(from_raw.height, direct.height);
    EXPECT_TRUE(from_raw.rgb == direct.rgb);
    // More colours than a frame can hold: no picture.
    ScreenPicture photo{32, 16, {}};
    for (uint32_t i = 0; i < 512; ++i) photo.rgb.push_back(i * 77);
    EXPECT_TRUE(tovlak::four_thirds_picture(photo).rgb.empty());
}
