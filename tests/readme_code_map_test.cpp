// The README's code map names every folder that holds code, and each folder
// it names exists: a move that forgets the map fails here. Its table of
// layers is what the build makes: each library's include path holds the
// folders the table gives it and nothing else of the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {
const fs::path source_dir = TOVLAK_SOURCE_DIR;
const fs::path layers_dir = TOVLAK_LAYERS_DIR;

// The rows of the README's code map under `section` ("## Code map", or its
// "### Layers"), cut into their cells.
std::vector<std::vector<std::string>> table_rows(const std::string& readme, const std::string& section) {
    std::vector<std::vector<std::string>> rows;
    bool in_section = false;
    for (const std::string& line : test_files::lines_of(readme)) {
        if (line.rfind("#", 0) == 0) in_section = line == section;
        if (!in_section || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream in(line.substr(1));
        for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The names in backticks of a cell, a folder's without its slash.
std::set<std::string> names_in(const std::string& cell) {
    std::set<std::string> names;
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        std::string name = cell.substr(open + 1, close - open - 1);
        if (!name.empty() && name.back() == '/') name.pop_back();
        names.insert(name);
        open = close;
    }
    return names;
}

std::set<std::string> folders_in_code_map() {
    std::set<std::string> folders;
    for (const auto& row : table_rows(test_files::read_file(source_dir / "README.md"), "## Code map"))
        folders.merge(names_in(row[0]));
    return folders;
}

struct MapLayer {
    std::set<std::string> folders;  // its own, compiled into it
    std::set<std::string> seen;     // its own and those below it
};

std::map<std::string, MapLayer> layers_in_map(const std::string& readme) {
    std::map<std::string, MapLayer> layers;
    for (const auto& row : table_rows(readme, "### Layers")) {
        if (row.size() < 3) continue;
        MapLayer& layer = layers[*names_in(row[0]).begin()];
        layer.folders = names_in(row[1]);
        layer.seen = layer.folders;
        layer.seen.merge(names_in(row[2]));
    }
    return layers;
}

// What a layer's include root holds: a folder of the tree where it links to
// every header of that folder, otherwise each header it links to.
std::set<std::string> held_by(const fs::path& root, const fs::path& tree) {
    std::set<std::string> held;
    std::map<fs::path, std::set<fs::path>> linked;  // by folder, the headers linked
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = it->path().lexically_relative(root);
        if (it->is_symlink()) linked[rel.parent_path()].insert(rel.filename());
        else if (!it->is_directory()) held.insert(rel.string() + " (a file of its own)");
    }
    for (const auto& [folder, files] : linked) {
        std::set<fs::path> headers;
        for (const auto& e : fs::directory_iterator(tree / folder))
            if (e.path().extension() == ".h") headers.insert(e.path().filename());
        if (files == headers) held.insert(folder.string());
        else
            for (const fs::path& f : files) held.insert((folder / f).string());
    }
    return held;
}

bool inside(const fs::path& dir, const fs::path& tree) {
    const std::string d = fs::weakly_canonical(dir).string(), t = fs::weakly_canonical(tree).string();
    return d == t || d.rfind(t + "/", 0) == 0;
}

// Where the layers of the build (each NAME.layer beside its include root in
// `built`) differ from the map; empty when they agree.
std::vector<std::string> differences(const std::map<std::string, MapLayer>& map, const fs::path& built,
                                     const fs::path& tree) {
    std::vector<std::string> found;
    std::set<std::string> made;
    for (const auto& e : fs::directory_iterator(built)) {
        if (e.path().extension() != ".layer") continue;
        const std::string name = e.path().stem().string();
        made.insert(name);
        const auto row = map.find(name);
        if (row == map.end()) {
            found.push_back("the build makes " + name + ", which the map does not name");
            continue;
        }
        std::map<std::string, std::string> fields;
        for (const std::string& line : test_files::lines_of(test_files::read_file(e.path()))) {
            const size_t space = line.find(' ');
            fields[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        std::set<std::string> own;
        std::istringstream dirs(fields["dirs"]);
        for (std::string d; dirs >> d;) own.insert(d);
        if (own != row->second.folders) found.push_back(name + " is built from other folders than the map says");
        const fs::path root = fields["root"];
        const std::set<std::string> seen = fs::is_directory(root) ? held_by(root, tree) : std::set<std::string>{};
        for (const std::string& s : seen)
            if (!row->second.seen.count(s))
                found.push_back(name + "'s include path holds " + s + ", which the map does not give it");
        for (const std::string& s : row->second.seen)
            if (!seen.count(s)) found.push_back("the map gives " + name + " " + s + ", which its include path lacks");
        std::istringstream path(fields["include-path"]);
        for (std::string dir; std::getline(path, dir, ';');)
            if (!dir.empty() && dir != root.string() && (inside(dir, tree) || inside(dir, built.parent_path())))
                found.push_back(name + "'s include path holds " + dir + " besides its own root");
    }
    for (const auto& [name, layer] : map)
        if (!made.count(name)) found.push_back("the map names " + name + ", which the build does not make");
    return found;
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

TEST(ReadmeCodeMap, EveryLayerSeesWhatTheMapGivesItAndNothingElse) {
    const auto map = layers_in_map(test_files::read_file(source_dir / "README.md"));
    ASSERT_GE(map.size(), 9u) << "no table of layers in README.md";
    ASSERT_TRUE(map.count("tovlak_rules")) << "the rules are a layer of their own";
    ASSERT_TRUE(fs::is_directory(layers_dir)) << layers_dir;
    for (const std::string& d : differences(map, layers_dir, source_dir)) ADD_FAILURE() << d;
}

// The check itself, on a map and a build made up for it: a folder too many
// in an include path, one missing, another directory of the tree on the
// path, and libraries on one side only.
TEST(ReadmeCodeMap, TheLayerCheckFindsEachKindOfDifference) {
    const test_files::ScratchDir scratch("layers");
    const fs::path tree = scratch / "tree", built = scratch / "build" / "layers";
    for (const char* d : {"game", "platform", "host", "screens"}) fs::create_directories(tree / d);
    for (const char* h : {"game/arena.h", "platform/graphics.h", "host/host.h", "screens/status_bar.h",
                          "screens/title_sequence.h"})
        test_files::write_file(tree / h, "");
    const fs::path root = built / "tovlak_game";
    for (const char* h : {"game/arena.h", "platform/graphics.h", "host/host.h", "screens/status_bar.h"}) {
        fs::create_directories((root / h).parent_path());
        fs::create_symlink(tree / h, root / h);
    }
    test_files::write_file(built / "tovlak_game.layer", "root " + root.string() + "\ndirs game\nsees platform host\n" +
                                                            "include-path " + root.string() + ";/usr/include;" +
                                                            tree.string() + "\n");
    test_files::write_file(built / "tovlak_extra.layer", "root " + (built / "tovlak_extra").string() + "\n");

    const std::string readme =
        "### Layers\n\n| Library | Folders | Sees below |\n|---|---|---|\n"
        "| `tovlak_game` | `game/` | `platform/`, `screens/status_bar.h`, `screens/title_sequence.h` |\n"
        "| `tovlak_missing` | `missing/` | |\n";
    const std::vector<std::string> expected = {
        "the build makes tovlak_extra, which the map does not name",
        "tovlak_game's include path holds host, which the map does not give it",
        "the map gives tovlak_game screens/title_sequence.h, which its include path lacks",
        "tovlak_game's include path holds " + tree.string() + " besides its own root",
        "the map names tovlak_missing, which the build does not make",
    };
    std::vector<std::string> found = differences(layers_in_map(readme), built, tree);
    std::sort(found.begin(), found.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
}
