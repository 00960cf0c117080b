// The package's build runs the test suite's headless tests, unless nocheck
// is set: what debian/rules does for either, read with make -n.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "test_files.h"

namespace {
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
    const size_t at = rules_text.find("not_headless := ^(");
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + std::string("not_headless := ^(").size();
    const std::string suites = rules_text.substr(from, rules_text.find(')', from) - from);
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
    EXPECT_NE(rules_text.find("|^ReplayBinary\\.PlaysInTheWindow"), std::string::npos);
}
