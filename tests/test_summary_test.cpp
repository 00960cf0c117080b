// `make test` ends with one line that says what passed or what failed
// (scripts/test-all.sh), read here from runs of its three stages played by
// stand-ins for ctest and make that print what the real ones print.

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {

// The summary takes 551 from the first line, and the two lines marked Skipped become "2 skipped".
const char* const suite_passed =
    "100% tests passed, 0 tests failed out of 551\n\nThe following tests did not run:\n"
    "\t356 - WindowEdges.A (Skipped)\n\t357 - WindowEdges.B (Skipped)\n";
// A timeout counts as a failure like any other: both names reach the summary, without their
// numbers or the reason in brackets.
const char* const suite_failed =
    "99% tests passed, 2 tests failed out of 551\n\nThe following tests FAILED:\n"
    "\t 12 - BoardApi.X (Failed)\n\t 40 - KillTest.Y (Timeout)\n";
const char* const sanitized_passed = "100% tests passed, 0 tests failed out of 530\n";
// Each DONE line stands for one finished fuzzer, which gives "2 fuzzers"; in the failing text
// below, b_fuzz has a fault line instead and is the one named.
const char* const fuzz_passed = "fuzz: a_fuzz: #100 DONE\nfuzz: b_fuzz: #200 DONE\n";
const char* const fuzz_failed = "fuzz: a_fuzz: #100 DONE\nfuzz: b_fuzz found a fault (input in x)\n";

TEST(TestSummary, MakeTestEndsWithOneLineOfWhatPassedOrFailed) {
    struct Case {
        const char* what;
        const char* suite;
        int suite_status;
        const char* fuzz;
        int fuzz_status;
        int status;
        const char* last_line;
    } cases[] = {
        {"all passed", suite_passed, 0, fuzz_passed, 0, 0,
         "make test passed: the suite (551 tests, 2 skipped), the sanitized suite (530 tests), 2 fuzzers (20 s each)"},
        {"the suite failed", suite_failed, 8, fuzz_passed, 0, 1,
         "make test FAILED: the suite: 2 of 551 tests failed (BoardApi.X, KillTest.Y)"},
        {"a fuzzer found a fault", suite_passed, 0, fuzz_failed, 1, 1,
         "make test FAILED: the fuzzers: b_fuzz found a fault (the suites passed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_files::ScratchDir scratch("summary");
        const auto& dir = scratch.path();
        std::filesystem::create_directories(dir / "bin");
        test_files::write_file(dir / "suite.txt", c.suite);
        test_files::write_file(dir / "fuzz.txt", c.fuzz);
        // Prints the prepared text whatever its arguments are, then exits with the case's status.
        test_files::write_file(
            dir / "bin" / "ctest",
            "#!/bin/sh\ncat '" + (dir / "suite.txt").string() + "'\nexit " + std::to_string(c.suite_status) + "\n",
            true);
        // Picks the stage by its second argument, so the target has to come second in the script's
        // calls. The sanitized stage passes in every case; only the fuzz stage takes its text and
        // status from the case.
        test_files::write_file(dir / "make",
                               "#!/bin/sh\ncase \"$2\" in\ncheck-sanitize) echo '" + std::string(sanitized_passed) +
                                   "' ;;\nfuzz) cat '" + (dir / "fuzz.txt").string() + "'; exit " +
                                   std::to_string(c.fuzz_status) + " ;;\nesac\n",
                               true);
        const test_files::CommandResult run = test_files::run_command(
            "PATH=" + (dir / "bin").string() + ":$PATH bash " +
            test_files::quoted(test_files::source_path("scripts/test-all.sh")) + " " +
            test_files::quoted(dir / "make") + " " + test_files::quoted(dir) + " 300 4 20 2>&1");
        const auto lines = test_files::lines_of(run.output);
        // back() on an empty vector is undefined, so a run without output has to stop here.
        ASSERT_FALSE(lines.empty());
        // Only the last line is compared: the stages may print what they like before it, but
        // nothing may follow it.
        EXPECT_EQ(lines.back(), c.last_line) << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
    }
}

}  // namespace
