// What a test starts ends with the test even when the test is killed: a
// child started through the fixtures' start_child, and the command of a
// watchdog, which a test that ended what it started disarms.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "killed_test_process.h"
#include "test_files.h"
#include "watchdog.h"

namespace {

using killed_test_process::gone;
using killed_test_process::soon;
using killed_test_process::start_then_kill;

TEST(Watchdog, AChildOfAKilledTestEndsWithIt) {
    const std::string line = start_then_kill([] {
        return std::to_string(watchdog::start_child({"/bin/sleep", "1000"}, {}));
    });
    const pid_t child = static_cast<pid_t>(std::stol(line));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(soon([&] { return gone(child); })) << "the child " << child << " outlived its test";
}

TEST(Watchdog, RunsItsCommandOnceItsTestIsKilledUnlessDisarmed) {
    const test_files::ScratchDir scratch("watchdog");
    const std::filesystem::path fired = scratch / "fired", disarmed = scratch / "disarmed";
    start_then_kill([&] {
        static watchdog::Watchdog armed("touch '" + fired.string() + "'");
        watchdog::Watchdog off("touch '" + disarmed.string() + "'");
        off.disarm();
        return std::string("ready");
    });
    EXPECT_TRUE(soon([&] { return std::filesystem::exists(fired); }));
    EXPECT_FALSE(std::filesystem::exists(disarmed));
}

}  // namespace
