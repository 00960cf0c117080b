// .clang-format describes the code as it is written: formatting the whole
// tree with it would touch only a few lines (hand-aligned tables and
// comments, lines broken by hand), so what it makes of new code looks like
// the code around it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "test_files.h"

namespace fs = std::filesystem;

TEST(ClangFormat, StyleFileDescribesTheCode) {
    ASSERT_EQ(test_files::run_command("command -v clang-format >/dev/null").status, 0)
        << "clang-format is not installed (scripts/install-deps.sh test)";
    const fs::path source_dir = TOVLAK_SOURCE_DIR;
    ASSERT_TRUE(fs::is_regular_file(source_dir / ".clang-format"));
    std::string files;
    size_t lines = 0;
    for (auto it = fs::recursive_directory_iterator(source_dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind("build", 0) == 0 || name[0] == '.' || name == "node_modules")) {
            it.disable_recursion_pending();
            continue;
        }
        const auto ext = it->path().extension();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        files += " " + test_files::quoted(it->path());
        lines += test_files::lines_of(test_files::read_file(it->path())).size();
    }
    ASSERT_GT(lines, 10000u);
    // One warning for each place the formatter would change; a line counts once.
    const test_files::CommandResult run =
        test_files::run_command("cd " + test_files::quoted(source_dir) + " && clang-format --dry-run" + files + " 2>&1");
    std::set<std::string> touched;
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) {
        if (line.find("[-Wclang-format-violations]") == std::string::npos) continue;
        const size_t second_colon = line.find(':', line.find(':') + 1);
        touched.insert(line.substr(0, second_colon));
    }
    EXPECT_LT(static_cast<double>(touched.size()), 0.05 * static_cast<double>(lines))
        << touched.size() << " of " << lines << " lines would change";
}
