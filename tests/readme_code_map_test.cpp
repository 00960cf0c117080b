// The README's code map names every folder that holds code, and each folder
// it names exists: a move that forgets the map fails here.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {
const fs::path source_dir = TOVLAK_SOURCE_DIR;

std::set<std::string> folders_in_code_map() {
    std::set<std::string> folders;
    bool in_map = false;
    for (const std::string& line : test_files::lines_of(test_files::read_file(source_dir / "README.md"))) {
        if (line.rfind("## ", 0) == 0) in_map = line == "## Code map";
        if (!in_map || line.rfind("| `", 0) != 0) continue;
        const size_t end = line.find('`', 3);
        std::string folder = line.substr(3, end - 3);
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        folders.insert(folder);
    }
    return folders;
}

bool holds_code(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".sh" || ext == ".cmake")) return true;
    }
    return false;
}
}  // namespace

TEST(ReadmeCodeMap, NamesEveryFolderOfCodeAndOnlyFoldersThatExist) {
    const auto named = folders_in_code_map();
    ASSERT_GT(named.size(), 5u) << "no code map in README.md";
    for (const auto& folder : named) EXPECT_TRUE(fs::is_directory(source_dir / folder)) << folder << " is in the map";
    for (auto it = fs::recursive_directory_iterator(source_dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind("build", 0) == 0 || name == ".git" || name == "node_modules")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_directory() || !holds_code(it->path())) continue;
        const std::string rel = fs::relative(it->path(), source_dir).string();
        // A folder is covered by its own row or by the row of a folder above it.
        bool covered = false;
        for (std::string at = rel; !at.empty() && !covered; at = fs::path(at).parent_path().string())
            covered = named.count(at) > 0;
        EXPECT_TRUE(covered) << rel << " holds code but is not in the README's code map";
    }
}
