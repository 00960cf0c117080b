// The window loads the board's network library (libcurl, and the TLS,
// Kerberos, LDAP... libraries it brings) only when a board is played for,
// and then in its network helper, a process of its own that ends with the
// window; without the library a board is said to be out of reach and the
// game plays.

#include <algorithm>
#include <sstream>
#include <thread>

#include "window_fixture.h"

namespace {
using namespace window_test;
using namespace std::chrono_literals;

// Libraries that only the board's network client brings into the window.
constexpr const char* network_libraries[] = {"libcurl", "libssl",  "libcrypto",  "libgssapi", "libkrb5",   "libldap",
                                             "libssh",  "librtmp", "libnghttp2", "libpsl",    "libgnutls", "libidn2"};

class WindowNetworkLibrary : public XvfbFixture {
protected:
    void start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        err_path_ = (dir_ / "stderr.txt").string();
        int err_fd = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv = {TOVLAK_BINARY,      "--speed",  "instant",
                                         "--no-focus-pause", "--scores", (dir_ / "w.scr").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> environment = game_env();
        environment.insert(environment.end(), env.begin(), env.end());
        game_ = spawn(argv, environment, -1, err_fd);
        close(err_fd);
        ASSERT_GT(game_, 0);
        window_ = find_window(game_);
        ASSERT_FALSE(window_.empty()) << "no window; its stderr: " << stderr_text();
    }
    std::string stderr_text() const { return test_files::read_file(err_path_); }
    // The network libraries a running process (the game's, by default) has
    // mapped.
    std::vector<std::string> mapped_network_libraries(pid_t pid = -1) const {
        std::vector<std::string> found;
        for (const std::string& line :
             test_files::lines_of(test_files::read_file("/proc/" + std::to_string(pid > 0 ? pid : game_) + "/maps")))
            for (const char* name : network_libraries)
                if (line.find(std::string("/") + name) != std::string::npos &&
                    std::find(found.begin(), found.end(), name) == found.end())
                    found.push_back(name);
        return found;
    }
    // The game's child processes that are its network helper.
    std::vector<pid_t> network_helpers() const {
        std::vector<pid_t> helpers;
        const std::string task = "/proc/" + std::to_string(game_) + "/task/" + std::to_string(game_);
        std::istringstream children(test_files::read_file(task + "/children"));
        for (pid_t child; children >> child;)
            if (test_files::read_file("/proc/" + std::to_string(child) + "/comm") == "tovlak-network\n")
                helpers.push_back(child);
        return helpers;
    }
    // Gone, or a zombie nobody has reaped yet.
    static bool ended(pid_t pid) {
        const std::string stat = test_files::read_file("/proc/" + std::to_string(pid) + "/stat");
        const size_t name_end = stat.rfind(')');
        return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
    }
    static bool ends_soon(pid_t pid) {
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
            if (ended(pid)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return ended(pid);
    }
    int quit() {
        x("xdotool windowfocus --sync " + window_ + " key Escape");
        const int status = reap(game_, 5000ms);
        game_ = -1;
        return status;
    }
    // A port on 127.0.0.1 where nothing listens: a board that never answers
    // at once, which is enough to have the client start.
    std::string unanswered_board() const { return "http://127.0.0.1:9"; }

    std::string err_path_;
};

TEST_F(WindowNetworkLibrary, LoadedOnlyWhenABoardIsPlayedFor) {
    start({});
    EXPECT_TRUE(mapped_network_libraries().empty())
        << "mapped without a board: " << testing::PrintToString(mapped_network_libraries());
    EXPECT_TRUE(network_helpers().empty());
    EXPECT_EQ(quit(), 0) << stderr_text();
}

// The helper holds the libraries, never the window, and ends with it,
// however the window ends.
TEST_F(WindowNetworkLibrary, WithABoardTheyAreTheNetworkHelpersWhichEndsWithTheWindow) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the window killed" : "the window left with Esc");
        start({"--board", unanswered_board()});
        EXPECT_TRUE(mapped_network_libraries().empty())
            << "mapped in the window: " << testing::PrintToString(mapped_network_libraries());
        const std::vector<pid_t> helpers = network_helpers();
        ASSERT_EQ(helpers.size(), 1u) << stderr_text();
        const std::vector<std::string> in_helper = mapped_network_libraries(helpers[0]);
        EXPECT_NE(std::find(in_helper.begin(), in_helper.end(), std::string("libcurl")), in_helper.end())
            << "no libcurl mapped in the network helper; the window's stderr: " << stderr_text();
        if (killed) {
            kill(game_, SIGKILL);
            reap(game_, 5000ms);
            game_ = -1;
        } else {
            EXPECT_EQ(quit(), 0) << stderr_text();
        }
        EXPECT_TRUE(ends_soon(helpers[0]));
    }
}

TEST_F(WindowNetworkLibrary, WithoutTheLibraryTheBoardIsSaidToBeOutOfReachAndTheGamePlays) {
    const std::string missing = "TOVLAK_CURL_LIBRARY=" + (dir_ / "nowhere" / "libcurl.so.4").string();
    const Image first = headless_frame(1000, "");
    const Image after_key = headless_frame(2500, "1000 PgDn\n");
    ASSERT_FALSE(first.rgb.empty());
    ASSERT_FALSE(after_key.rgb.empty());

    start({"--board", unanswered_board()}, {missing});
    EXPECT_GE(wait_for_picture(first, 0.97), 0.97) << "the window does not play; its stderr: " << stderr_text();
    x("xdotool windowfocus --sync " + window_ + " key Next");
    EXPECT_GE(wait_for_picture(after_key, 0.97), 0.97) << "the window does not follow keys";
    EXPECT_TRUE(mapped_network_libraries().empty()) << testing::PrintToString(mapped_network_libraries());
    EXPECT_EQ(quit(), 0) << stderr_text();
    const auto lines = test_files::lines_of(stderr_text());
    ASSERT_EQ(lines.size(), 1u) << stderr_text();
    EXPECT_EQ(lines[0].rfind("tovlak: the board needs the network library ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("nowhere/libcurl.so.4, which cannot be loaded"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("; playing without the board")) << lines[0];

    // An entry cannot be watched without it: one line, status 1, no window.
    const std::string out =
        capture("env DISPLAY=" + display_ + " " + missing + " timeout 20 " + TOVLAK_BINARY + " --board " +
                unanswered_board() + " --watch 1 2>" + (dir_ / "watch.err").string() + "; echo \"status $?\"");
    EXPECT_EQ(out, "status 1");
    const auto watch_lines = test_files::lines_of(test_files::read_file(dir_ / "watch.err"));
    ASSERT_EQ(watch_lines.size(), 1u) << test_files::read_file(dir_ / "watch.err");
    EXPECT_EQ(watch_lines[0].rfind("tovlak: --watch 1: the board needs the network library ", 0), 0u) << watch_lines[0];
}

}  // namespace
