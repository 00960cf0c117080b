// The README tells a player which characters a name in the high-score table
// takes; the name entry itself says which it does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/key_codes.h"
#include "program/score_location.h"
#include "screens/game_over.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace {

class ReadmeNames : public HeadlessTest {
protected:
    void TearDown() override {
        set_score_file_override("");
        HeadlessTest::TearDown();
    }
    // The characters of codes that the name entry takes into the table,
    // typed one after another into one name.
    std::string taken(const std::vector<int>& codes) {
        start(adapter_vga);
        std::filesystem::remove(scratch_ / "TOVLAK.SCR");  // the default table again
        set_score_file_override((scratch_ / "TOVLAK.SCR").c_str());
        build_score_path();
        high_scores = default_high_scores;
        game.level = 1;
        game.score = 10001;
        int64_t at = 100;
        for (int c : codes) host().schedule_key(at += 100, c);
        host().schedule_key(at + 100, key_enter);
        EXPECT_EQ(run_game_over(), key_enter);
        return high_scores.entries[9].name;
    }
    test_files::ScratchDir scratch_{"readme-names"};
};

}  // namespace

TEST_F(ReadmeNames, SaysWhichCharactersANameTakes) {
    // Every code but those that end or edit the entry, fewer at a time than
    // a name holds.
    std::vector<int> codes;
    for (int c = 1; c < 256; ++c)
        if (c != key_enter && c != key_backspace && c != key_escape && c != key_del) codes.push_back(c);
    std::string names;
    for (size_t i = 0; i < codes.size(); i += 30)
        names += taken(std::vector<int>(codes.begin() + i, codes.begin() + std::min(i + 30, codes.size())));
    int first = -1, last = -1;
    for (unsigned char c : names) {
        if (first < 0) first = c;
        EXPECT_TRUE(last < 0 || last == c - 1) << "the characters taken are not one range: " << int{c};
        last = c;
    }
    ASSERT_GE(first, 0);
    const std::string readme = test_files::read_file(test_files::source_path("README.md"));
    const std::string range = "codes " + std::to_string(first) + " to " + std::to_string(last);
    EXPECT_NE(readme.find("A name takes the printable ASCII characters, " + range), std::string::npos)
        << "the README does not say a name takes " << range;
}
