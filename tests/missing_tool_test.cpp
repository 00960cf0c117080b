// A window test whose X server is missing (no Xvfb on PATH): skipped when
// the suite runs alone, and CTest shows it as skipped, never as passed;
// failed, saying what is missing, where every tool is required, as in
// `make test`.

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {

// The tests of one window suite, with no tool on PATH.
test_files::CommandResult without_tools(const std::string& command) {
    return test_files::run_command(std::string("cd ") + TOVLAK_BUILD_DIR +
                                   " && env -u TOVLAK_REQUIRE_TOOLS PATH=/nonexistent-tools " + command + " 2>&1");
}

TEST(MissingTool, AWindowTestIsSkippedAloneAndFailsWhereEveryToolIsRequired) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string suite = " --gtest_filter='WindowEdges.*'";

    const test_files::CommandResult alone = without_tools(test_files::quoted(self) + suite);
    EXPECT_EQ(alone.status, 0) << alone.output;
    EXPECT_NE(alone.output.find("[  SKIPPED ]"), std::string::npos) << alone.output;
    EXPECT_NE(alone.output.find("Xvfb is not installed"), std::string::npos) << alone.output;

    const test_files::CommandResult required =
        without_tools("TOVLAK_REQUIRE_TOOLS=1 " + test_files::quoted(self) + suite);
    EXPECT_NE(required.status, 0) << required.output;
    EXPECT_NE(required.output.find("Xvfb is not installed"), std::string::npos) << required.output;
    EXPECT_NE(required.output.find("[  FAILED  ]"), std::string::npos) << required.output;

    // CTest reads the skip: one of the suite's tests, run by it.
    const test_files::CommandResult ctest = without_tools(std::string(TOVLAK_CTEST) + " -N -R '^WindowEdges[.]'");
    ASSERT_EQ(ctest.status, 0) << ctest.output;
    const size_t test_line = ctest.output.find("WindowEdges.");
    ASSERT_NE(test_line, std::string::npos) << ctest.output;
    const std::string one = ctest.output.substr(test_line, ctest.output.find('\n', test_line) - test_line);
    const test_files::CommandResult run = without_tools(std::string(TOVLAK_CTEST) + " -R '^" + one + "$'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("***Skipped"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("   Passed"), std::string::npos) << run.output;
}

}  // namespace
