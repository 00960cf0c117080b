// CONTRIBUTING.md shows a newcomer the quick loop and where each kind of
// test lives: every file and folder it names is there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_files.h"

namespace fs = std::filesystem;

TEST(Contributing, EveryPathItNamesExists) {
    const std::string text = test_files::read_file(test_files::source_path("CONTRIBUTING.md"));
    ASSERT_FALSE(text.empty()) << "no CONTRIBUTING.md";
    for (const char* part : {"## The quick loop", "ctest -LE heavy", "--gtest_filter=", "## Where each kind of test lives",
                             "## The reference traces", "never regenerated"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    int named = 0;
    for (size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at + 1)) {
        const size_t end = text.find('`', at + 1);
        ASSERT_NE(end, std::string::npos);
        const std::string word = text.substr(at + 1, end - at - 1);
        at = end;
        // A path in the tree: a folder or a file name with a slash, no
        // placeholder (NAME, TARGET, *) and no command.
        if (word.find('/') == std::string::npos || word.find(' ') != std::string::npos ||
            word.find('*') != std::string::npos || word.find("NAME") != std::string::npos ||
            word.find("TARGET") != std::string::npos || word.rfind("build/", 0) == 0)
            continue;
        ++named;
        EXPECT_TRUE(fs::exists(test_files::source_path(word))) << word << " is named in CONTRIBUTING.md";
    }
    EXPECT_GT(named, 10);
}
