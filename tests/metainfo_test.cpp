// The AppStream metainfo in data/: it validates, and what it says agrees
// with the rest of the tree (the desktop entry it launches, the version of
// the build and of the Debian changelog, the screenshots in docs/).

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "toolbox/png_file.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = TOVLAK_SOURCE_DIR;
const std::string component_id = "io.github.tovlak.tovlak";
const fs::path metainfo = source_dir / "data" / (component_id + ".metainfo.xml");

using test_files::read_file;

// The text between the first `open` after `from` and the next `close`.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    size_t from = 0) {
    size_t start = text.find(open, from);
    if (start == std::string::npos) return "";
    start += open.size();
    size_t end = text.find(close, start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
}

// Every text between `open` and `close`, in order.
std::vector<std::string> all_between(const std::string& text, const std::string& open,
                                     const std::string& close) {
    std::vector<std::string> found;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        found.push_back(between(text, open, close, at));
    }
    return found;
}

using test_files::CommandResult;

// The command with its errors in its output.
CommandResult run_command(const std::string& command) { return test_files::run_command(command + " 2>&1"); }

}  // namespace

TEST(Metainfo, ValidatesWithoutErrorWarningOrInformation) {
    CommandResult r = run_command("appstreamcli validate --no-net '" + metainfo.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("E:") || line.starts_with("W:") || line.starts_with("I:")) << line;
    }
}

TEST(Metainfo, IdAndLaunchableNameFilesOfTheTree) {
    std::string xml = read_file(metainfo);
    ASSERT_FALSE(xml.empty()) << metainfo;
    EXPECT_EQ(between(xml, "<id>", "</id>"), component_id);
    std::string desktop = between(xml, "<launchable type=\"desktop-id\">", "</launchable>");
    EXPECT_TRUE(fs::is_regular_file(source_dir / "data" / desktop)) << desktop;
    // The icon the desktop entry names is the one the metainfo names.
    std::string entry = read_file(source_dir / "data" / desktop);
    EXPECT_NE(entry.find("\nIcon=" + between(xml, "<icon type=\"stock\">", "</icon>") + "\n"),
              std::string::npos);
}

TEST(Metainfo, ReleaseIsTheVersionOfTheBuildAndOfTheDebianChangelog) {
    std::string release = between(read_file(metainfo), "<release version=\"", "\"");
    ASSERT_FALSE(release.empty());
    std::string cmake = read_file(source_dir / "CMakeLists.txt");
    EXPECT_EQ(between(cmake, "project(tovlak VERSION ", " "), release);
    // The newest entry comes first: "tovlak (VERSION) distribution; ...".
    EXPECT_EQ(between(read_file(source_dir / "debian/changelog"), "tovlak (", ")"), release);
}

TEST(Metainfo, ScreenshotsAreTheReadmePicturesAtTheirSize) {
    std::string xml = read_file(metainfo);
    std::string readme = read_file(source_dir / "README.md");
    std::vector<std::string> images = all_between(xml, "<image type=\"source\"", "</image>");
    ASSERT_FALSE(images.empty());
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        std::string url = image.substr(image.find('>') + 1);
        size_t docs = url.rfind("/docs/");
        ASSERT_NE(docs, std::string::npos);
        std::string name = url.substr(docs + 1);   // docs/NAME.png
        EXPECT_NE(readme.find("](" + name + ")"), std::string::npos) << "the README does not show " << name;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(tovlak::read_png((source_dir / name).string(), width, height, pixels));
        EXPECT_EQ(between(image, "width=\"", "\""), std::to_string(width));
        EXPECT_EQ(between(image, "height=\"", "\""), std::to_string(height));
    }
}
