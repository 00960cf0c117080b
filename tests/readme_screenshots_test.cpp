// The README's screenshots in docs/ must be what the program draws today,
// at 4:3 as the window shows it: scripts/make-screenshots.sh is run with the
// real binary into a temporary directory and every picture is compared with
// the checked-in one, pixel for pixel. A failure after an intended change of the screens means: run the
// script, look at the pictures, commit them.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = TOVLAK_SOURCE_DIR;
const fs::path docs_dir = source_dir / "docs";

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3
};

bool read_png(const fs::path& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::set<std::string> pngs_in(const fs::path& dir) {
    std::set<std::string> names;
    if (!fs::is_directory(dir)) return names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    return names;
}

// What went wrong between two pictures, or empty when they are the same.
std::string difference(const Picture& want, const Picture& got) {
    if (want.width != got.width || want.height != got.height)
        return "size " + std::to_string(got.width) + " x " + std::to_string(got.height) + ", checked in " +
               std::to_string(want.width) + " x " + std::to_string(want.height);
    size_t differing = 0, first = 0;
    for (size_t p = 0; p < size_t{want.width} * want.height; ++p) {
        bool same = want.rgb[3 * p] == got.rgb[3 * p] && want.rgb[3 * p + 1] == got.rgb[3 * p + 1] &&
                    want.rgb[3 * p + 2] == got.rgb[3 * p + 2];
        if (!same && differing++ == 0) first = p;
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % want.width) +
           ", " + std::to_string(first / want.width) + ")";
}

class ReadmeScreenshots : public ::testing::Test {
protected:
    test_files::ScratchDir scratch_{"screenshots"};
    const fs::path& out_ = scratch_.path();
};

TEST_F(ReadmeScreenshots, CheckedInPicturesAreWhatTheProgramDraws) {
    std::string command = "bash '" + (source_dir / "scripts" / "make-screenshots.sh").string() + "' '" +
                          TOVLAK_BINARY + "' '" + out_.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::set<std::string> checked_in = pngs_in(docs_dir), drawn = pngs_in(out_);
    ASSERT_FALSE(drawn.empty()) << "the script drew nothing";
    EXPECT_EQ(checked_in, drawn) << "docs/ and the script disagree on which pictures there are";
    for (const auto& name : drawn) {
        if (!checked_in.count(name)) continue;
        Picture want, got;
        ASSERT_TRUE(read_png(docs_dir / name, want)) << "docs/" << name << " is not a readable PNG";
        ASSERT_TRUE(read_png(out_ / name, got)) << name << " as drawn is not a readable PNG";
        EXPECT_EQ(difference(want, got), "")
            << "docs/" << name << " is out of date; run scripts/make-screenshots.sh, look at the "
            << "picture, and commit it";
    }
}

// The pictures show the screen as the player sees it: at 4:3, twice the
// frame's width, not the 640 x 350 frame squashed.
TEST_F(ReadmeScreenshots, PicturesAreAtFourToThree) {
    const std::set<std::string> names = pngs_in(docs_dir);
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        Picture p;
        ASSERT_TRUE(read_png(docs_dir / name, p)) << name;
        EXPECT_EQ(p.width, 1280u) << name;
        EXPECT_EQ(p.height, 960u) << name;
    }
}

TEST_F(ReadmeScreenshots, ReadmeShowsEveryPictureAndNoMissingOne) {
    const std::string readme = test_files::read_file(source_dir / "README.md");
    for (const auto& name : pngs_in(docs_dir))
        EXPECT_NE(readme.find("(docs/" + name + ")"), std::string::npos) << "README.md never shows docs/" << name;
    // Every image the README links to exists.
    for (size_t at = readme.find("](docs/"); at != std::string::npos; at = readme.find("](docs/", at + 1)) {
        size_t end = readme.find(')', at);
        ASSERT_NE(end, std::string::npos);
        std::string link = readme.substr(at + 2, end - at - 2);
        EXPECT_TRUE(fs::exists(source_dir / link)) << "README.md links to a missing " << link;
    }
}

}  // namespace
