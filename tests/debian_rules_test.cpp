// The package's build runs the test suite's headless tests, unless nocheck
// is set: what debian/rules does for either, read with make -n.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "test_files.h"

namespace {
// The value of a simple variable of debian/rules (name := value).
std::string rules_variable(const std::string& rules_text, const std::string& name) {
    const size_t at = rules_text.find("\n" + name + " := ");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 5;
    return rules_text.substr(from, rules_text.find('\n', from) - from);
}

// C++ source without its // comments, which may name a tool they do not use.
std::string without_comments(const std::string& source) {
    return std::regex_replace(source, std::regex(R"((^|\s)//[^\n]*)"), "$1");
}

// The braces of the function whose head starts at `from`, with what is in them.
std::string body_of(const std::string& source, size_t from) {
    const size_t open = source.find('{', from);
    if (open == std::string::npos) return "";
    int depth = 0;
    for (size_t i = open; i < source.size(); ++i) {
        if (source[i] == '{') ++depth;
        if (source[i] == '}' && --depth == 0) return source.substr(open, i + 1 - open);
    }
    return source.substr(open);
}

// The commands of a target of debian/rules, not run, with these build
// options.
test_files::CommandResult rules(const std::string& target, const std::string& options) {
    return test_files::run_command("cd " + test_files::quoted(TOVLAK_SOURCE_DIR) + " && DEB_BUILD_OPTIONS='" +
                                   options + "' make -s -n -f debian/rules " + target + " 2>&1");
}
}  // namespace

TEST(DebianRules, TheBuildRunsTheHeadlessTestsUnlessNocheck) {
    const test_files::CommandResult test = rules("override_dh_auto_test", "parallel=3");
    ASSERT_EQ(test.status, 0) << test.output;
    EXPECT_NE(test.output.find("ctest --output-on-failure -j3 -LE heavy -E "), std::string::npos) << test.output;
    // Not the real window, the installation or the package itself; and no
    // display of the builder's.
    for (const char* left_out : {"WindowEdges", "WindowEndToEnd", "InstallTest"})
        EXPECT_NE(test.output.find(left_out), std::string::npos) << left_out;
    EXPECT_NE(test.output.find("env -u DISPLAY -u WAYLAND_DISPLAY"), std::string::npos);
    EXPECT_NE(rules("override_dh_auto_configure", "").output.find("-DBUILD_TESTING=ON"), std::string::npos);

    const test_files::CommandResult nocheck = rules("override_dh_auto_test", "nocheck parallel=3");
    ASSERT_EQ(nocheck.status, 0) << nocheck.output;
    EXPECT_EQ(nocheck.output.find("ctest"), std::string::npos) << nocheck.output;
    EXPECT_NE(rules("override_dh_auto_configure", "nocheck").output.find("-DBUILD_TESTING=OFF"), std::string::npos);
}

// Each test the rules leave out by name is a test of this suite, so that a
// test of the window renamed is not run in a package build without its X
// server unnoticed.
TEST(DebianRules, EveryTestLeftOutByNameExists) {
    const std::string rules_text = test_files::read_file(test_files::source_path("debian/rules"));
    std::string not_headless = rules_variable(rules_text, "not_headless");
    for (const char* name : {"window_suites", "window_tests"}) {
        const std::string use = std::string("$(") + name + ")";
        const size_t at = not_headless.find(use);
        ASSERT_NE(at, std::string::npos) << not_headless;
        not_headless.replace(at, use.size(), rules_variable(rules_text, name));
    }
    ASSERT_EQ(not_headless.rfind("^(", 0), 0u) << not_headless;
    const std::string suites = not_headless.substr(2, not_headless.find(')') - 2);
    std::set<std::string> here;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) here.insert(all.GetTestSuite(i)->name());
    // The window host's own binary (tests/sdl/) has the rest.
    std::string window_host_tests;
    for (const auto& f : std::filesystem::directory_iterator(test_files::source_path("tests/sdl")))
        if (f.path().extension() == ".cpp") window_host_tests += test_files::read_file(f.path());
    std::istringstream names(suites);
    int named = 0;
    for (std::string suite; std::getline(names, suite, '|'); ++named)
        EXPECT_TRUE(here.count(suite) || window_host_tests.find("TEST_F(" + suite + ", ") != std::string::npos)
            << suite << " is left out of the package build but is no test suite";
    EXPECT_GE(named, 4);
    EXPECT_TRUE(here.count("ReplayBinary"));
    EXPECT_NE(not_headless.find("|^ReplayBinary\\.PlaysInTheWindow"), std::string::npos) << not_headless;
}

// The rule for the real window, held both ways: every suite whose fixture
// is the X server's (XvfbFixture, or a fixture made from one) and every
// test of another suite that starts Xvfb itself is left out of the package
// build, and nothing else is left out as a window's.
TEST(DebianRules, EveryWindowTestAndNoOtherIsLeftOutAsAWindows) {
    std::string sources;
    for (const char* folder : {"tests", "tests/sdl", "tests/board"})
        for (const auto& f : std::filesystem::directory_iterator(test_files::source_path(folder)))
            if (f.path().extension() == ".cpp" || f.path().extension() == ".h")
                sources += without_comments(test_files::read_file(f.path())) + "\n";

    std::set<std::string> fixtures = {"XvfbFixture"};
    for (size_t before = 0; before != fixtures.size();) {
        before = fixtures.size();
        const std::regex derived(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(\w+))");
        for (std::sregex_iterator it(sources.begin(), sources.end(), derived), end; it != end; ++it)
            if (fixtures.count((*it)[2])) fixtures.insert((*it)[1]);
    }
    std::set<std::string> window_suites, window_tests;
    const std::regex starts_x_server(R"(-display[f]d)");
    const std::regex test_start(R"(\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\))");
    std::vector<std::smatch> starts;
    for (std::sregex_iterator it(sources.begin(), sources.end(), test_start), end; it != end; ++it)
        starts.push_back(*it);
    for (size_t i = 0; i < starts.size(); ++i) {
        const std::string suite = starts[i][1], name = starts[i][2];
        if (fixtures.count(suite)) {
            window_suites.insert(suite);
            continue;
        }
        if (std::regex_search(body_of(sources, static_cast<size_t>(starts[i].position(0))), starts_x_server))
            window_tests.insert(suite + "." + name);
    }
    ASSERT_FALSE(window_suites.empty());

    const std::string rules_text = test_files::read_file(test_files::source_path("debian/rules"));
    std::set<std::string> left_out_suites, left_out_tests;
    std::istringstream suites(rules_variable(rules_text, "window_suites"));
    for (std::string suite; std::getline(suites, suite, '|');) left_out_suites.insert(suite);
    std::istringstream tests(rules_variable(rules_text, "window_tests"));
    for (std::string test; std::getline(tests, test, '|');)
        left_out_tests.insert(std::regex_replace(test, std::regex(R"(\\\.)"), "."));
    EXPECT_EQ(left_out_suites, window_suites) << "debian/rules' window_suites";
    EXPECT_EQ(left_out_tests, window_tests) << "debian/rules' window_tests";
}
