// What a player who installed the package can read: the manual page's
// section on how to play, and the README's part for players that the
// package puts in its doc folder (debian/player-guide).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {
using test_files::read_file;
using test_files::source_path;

// The text between a line and the next line that starts with stop.
std::string section(const std::string& text, const std::string& heading, const std::string& stop) {
    const size_t from = text.find(heading);
    if (from == std::string::npos) return "";
    const size_t to = text.find("\n" + stop, from + heading.size());
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The names in the first column of the README's table of action pieces.
std::vector<std::string> action_pieces() {
    std::vector<std::string> names;
    for (const std::string& line :
         test_files::lines_of(section(read_file(source_path("README.md")), "## The action pieces\n", "## "))) {
        if (line.rfind("| ", 0) != 0 || line.rfind("| Piece ", 0) == 0) continue;
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}
}  // namespace

TEST(PlayerGuide, ManualPageSaysHowToPlay) {
    const std::string how = section(read_file(source_path("data/tovlak.6")), ".SH HOW TO PLAY\n", ".SH ");
    ASSERT_FALSE(how.empty()) << "the manual page has no HOW TO PLAY section";
    for (const char* sub : {".SS Pieces\n", ".SS Scoring\n", ".SS The overflow zone\n", ".SS Levels\n"})
        EXPECT_NE(how.find(sub), std::string::npos) << sub;
    const std::vector<std::string> pieces = action_pieces();
    ASSERT_EQ(pieces.size(), 11u);
    for (const std::string& piece : pieces) EXPECT_NE(how.find(".B " + piece + "\n"), std::string::npos) << piece;
    // The figures a player needs, as the README gives them.
    for (const char* figure : {"level + 10 points", "500 \\(mu level", "columns 18 to 23", "number + 2 columns"})
        EXPECT_NE(how.find(figure), std::string::npos) << figure;
}

TEST(PlayerGuide, PackagesGuideIsTheReadmesPlayerPart) {
    const test_files::CommandResult guide =
        test_files::run_command("sh " + test_files::quoted(source_path("debian/player-guide")) + " " +
                                test_files::quoted(source_path("README.md")));
    ASSERT_EQ(guide.status, 0);
    std::vector<std::string> headings;
    for (const std::string& line : test_files::lines_of(guide.output))
        if (line.rfind("#", 0) == 0) headings.push_back(line);
    EXPECT_EQ(headings, (std::vector<std::string>{"# TOVLAK", "## Playing", "## The action pieces", "## Options",
                                                  "## High scores"}));
    EXPECT_NE(guide.output.find(section(read_file(source_path("README.md")), "## The action pieces\n", "## ")),
              std::string::npos)
        << "the section is not the README's, word for word";
    EXPECT_EQ(guide.output.find("](docs/"), std::string::npos) << "no pictures: the package has none";
}
