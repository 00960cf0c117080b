// The board tests' servers end with their test even when the test is
// killed at its timeout: the board server (a child that dies with it) and
// the PostgreSQL cluster (a daemon, stopped and removed by a watchdog).

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "board_fixture.h"
#include "killed_test_process.h"
#include "test_files.h"

namespace {

using board_test::BoardServer;
using board_test::PostgresCluster;
using killed_test_process::gone;
using killed_test_process::soon;
using killed_test_process::start_then_kill;

TEST(FixtureCleanup, ABoardServerEndsWithItsKilledTest) {
    const test_files::ScratchDir scratch("cleanup-server");
    const std::string line = start_then_kill([&] {
        static BoardServer* server = new BoardServer(scratch / "data");
        return std::to_string(server->pid());
    });
    const pid_t server = static_cast<pid_t>(std::stol(line));
    ASSERT_GT(server, 0);
    EXPECT_TRUE(soon([&] { return gone(server); })) << "the server " << server << " outlived its test";
}

TEST(FixtureCleanup, APostgresClusterEndsWithItsKilledTest) {
    const std::string line = start_then_kill([] {
        static PostgresCluster* cluster = new PostgresCluster();
        const std::string address = cluster->address("postgres");
        return std::to_string(cluster->postmaster()) + " " +
               address.substr(address.find("host=") + 5, address.find('&') - address.find("host=") - 5);
    });
    std::istringstream words(line);
    pid_t postmaster = -1;
    std::string folder;
    words >> postmaster >> folder;
    ASSERT_GT(postmaster, 0) << line;
    EXPECT_TRUE(soon([&] { return gone(postmaster); })) << "the postmaster " << postmaster << " outlived its test";
    EXPECT_TRUE(soon([&] { return !std::filesystem::exists(folder); })) << folder;
}

}  // namespace
