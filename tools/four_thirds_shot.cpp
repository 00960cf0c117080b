// Turns a frame saved with --shot (the raw 640-pixel picture the game drew)
// into the screenshot F12 would save of it: 4:3 through the window's scaler
// (host/screenshot_picture.h). scripts/make-screenshots.sh makes the
// README's and the metainfo's pictures with it.
//
//   tovlak_four_thirds FRAME.png SCREENSHOT.png

#include <cstdio>
#include <string>

#include "toolbox/png_file.h"
#include "host/screenshot_picture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tovlak_four_thirds FRAME.png SCREENSHOT.png\n");
        return 2;
    }
    tovlak::ScreenPicture frame;
    if (!tovlak::read_png(argv[1], frame.width, frame.height, frame.rgb)) {
        std::fprintf(stderr, "tovlak_four_thirds: %s is not a readable PNG\n", argv[1]);
        return 1;
    }
    const tovlak::ScreenPicture shot = tovlak::four_thirds_picture(frame);
    if (shot.rgb.empty()) {
        std::fprintf(stderr, "tovlak_four_thirds: %s has more colours than a frame can\n", argv[1]);
        return 1;
    }
    std::string why;
    if (!tovlak::write_png(argv[2], shot.width, shot.height, shot.rgb, &why)) {
        std::fprintf(stderr, "tovlak_four_thirds: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    return 0;
}
