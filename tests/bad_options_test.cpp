// The program as a user or an attacker starts it, with bad numbers, shots
// and recordings that cannot be written, planted links and a planted
// program: each case gives its message and exit status, leaves no stray
// file and keeps what was there before byte for byte. In the sanitizer
// build the binary runs under ASan and UBSan.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_files::read_file;
using test_files::write_file;

// Every file under dir with its contents (links as "-> target").
std::vector<std::string> snapshot(const fs::path& dir) {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = e.path().lexically_relative(dir).string();
        if (fs::is_symlink(e.symlink_status())) all.push_back(rel + " -> " + fs::read_symlink(e.path()).string());
        else if (e.is_regular_file()) all.push_back(rel + " = " + read_file(e.path()));
        else all.push_back(rel + "/");
    }
    std::sort(all.begin(), all.end());
    return all;
}

struct RunResult {
    int status = -1;
    std::string err;
};

// Runs the binary in dir (its working directory) with env settings before
// the arguments, standard input from /dev/null.
RunResult run_in(const fs::path& dir, const std::string& env, const std::string& args) {
    const fs::path err = dir.parent_path() / "stderr.txt";
    // A run that hangs (a shot onto a FIFO once did) ends the case.
    std::string command = "cd '" + dir.string() + "' && env " + env + " HOME='" + dir.string() + "' timeout 60 '" +
                          TOVLAK_BINARY + "' " + args + " </dev/null >/dev/null 2>'" + err.string() + "'";
    int w = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    r.err = read_file(err);
    fs::remove(err);
    return r;
}

const std::string keys_start_f10_quit = "500 Space\n2000 F10\n4000 Esc\n";

struct Case {
    const char* name;
    // Files to lay out in the scratch folder before the run.
    std::function<void(const fs::path&)> prepare;
    std::string env;
    std::string args;
    int status;
    const char* says;        // in standard error; "" for nothing at all
    // Files the run may create or change (all others must stay as they were).
    std::vector<std::string> may_change;
    // Checked after the run, beyond the snapshot.
    std::function<void(const fs::path&)> check;
};

void nothing(const fs::path&) {}

// The kinds of node a recording or a shot must never replace, made as
// "node" in the folder: a character device like /dev/null (made here when
// the tests run as root; a link to /dev/null otherwise), a FIFO, a symlink
// to a device.
void make_device(const fs::path& d) {
    if (mknod((d / "node").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", d / "node");
}
void make_fifo(const fs::path& d) { mkfifo((d / "node").c_str(), 0644); }
void make_link_to_a_device(const fs::path& d) {
    if (mknod((d / "dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", d / "dev");
    fs::create_symlink("dev", d / "node");
}
// The node is what it was made as.
void node_is(const fs::path& d, fs::file_type type) {
    EXPECT_EQ(fs::symlink_status(d / "node").type(), geteuid() == 0 || type != fs::file_type::character
                                                         ? type
                                                         : fs::file_type::symlink);
}
void still_a_device(const fs::path& d) { node_is(d, fs::file_type::character); }
void still_a_fifo(const fs::path& d) { node_is(d, fs::file_type::fifo); }
void still_a_link_to_a_device(const fs::path& d) {
    node_is(d, fs::file_type::symlink);
    EXPECT_EQ(fs::read_symlink(d / "node"), "dev");
    EXPECT_NE(fs::symlink_status(d / "dev").type(), fs::file_type::regular);
}
void with_keys(const fs::path& d, void (*make)(const fs::path&)) {
    write_file(d / "keys", "500 Space\n3000 Esc\n");
    make(d);
}

const std::string short_replay =
    "tovlak-replay 1\nadapter vga\ncalendar 1766400077\nmode game\nkey 2 200\nkey 4 32\nkey 9 27\n";
void with_replay(const fs::path& d) { write_file(d / "r.replay", short_replay); }

// The keys, and ./take: a shell for F10 that removes the recording's
// temporary file.
std::function<void(const fs::path&)> recording_taken_away(std::string keys) {
    return [keys](const fs::path& d) {
        write_file(d / "keys", keys);
        write_file(d / "take", "#!/bin/sh\nrm \"$HOME/game.replay.tmp\"\n", true);
    };
}

const Case cases[] = {
    // Numbers out of range.
    {"until_beyond_the_clock",
     nothing,
     "",
     "--headless --until 9223372036854776",
     2,
     "--until needs a number of milliseconds, 0 to 9223372036854775, not '9223372036854776'",
     {},
     nothing},
    {"until_negative", nothing, "", "--headless --until -5", 2, "0 to 9223372036854775, not '-5'", {}, nothing},
    {"until_not_a_number", nothing, "", "--headless --until=soon", 2, "not 'soon'", {}, nothing},
    {"shot_time_beyond_64_bits",
     nothing,
     "",
     "--headless --until 1000 --shot 99999999999999999999:x.png",
     2,
     "--shot needs MS:FILE.png with MS 0 to 9223372036854775",
     {},
     nothing},
    {"calendar_at_the_top",
     nothing,
     "",
     "--headless --until 1000 --calendar 9223372036854775807",
     2,
     "--calendar needs a number of seconds, 0 to 9223362813482738953",
     {},
     nothing},
    {"calendar_negative", nothing, "", "--headless --until 1000 --calendar=-1", 2, "not '-1'", {}, nothing},
    {"volume_beyond", nothing, "", "--volume=101", 2, "--volume takes 0 to 100, not '101'", {}, nothing},
    {"keys_time_beyond_64_bits",
     [](const fs::path& d) { write_file(d / "keys", "500 Space\n99999999999999999999 Esc\n"); },
     "",
     "--headless --keys keys",
     2,
     "keys: line 2: expected a time in milliseconds, 0 to 9223372036854775",
     {},
     nothing},
    {"keys_time_beyond_the_clock",
     [](const fs::path& d) { write_file(d / "keys", "9223372036854776 Esc\n"); },
     "",
     "--headless --keys keys",
     2,
     "line 1: expected a time",
     {},
     nothing},
    {"headless_with_nothing_to_end_it",
     nothing,
     "",
     "--headless",
     2,
     "--headless needs --until or --keys: nothing would end the run",
     {},
     nothing},
    {"flag_with_a_value", nothing, "", "--headless=yes --until 10", 2, "option --headless takes no value", {}, nothing},

    // Shots that cannot be written.
    // Shots whose moment the run never reaches: refused before the run
    // when its end is known (--until, a replay's length), else reported.
    {"shot_after_until",
     nothing,
     "",
     "--headless --until 3000 --shot 5000:x.png",
     2,
     "--shot 5000:x.png comes after --until 3000: the run ends before it",
     {},
     nothing},
    {"shot_at_until",
     nothing,
     "",
     "--headless --until 3000 --shot 3000:x.png",
     0,
     "",
     {"TOVLAK.SCR", "x.png"},
     [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "x.png")); }},
    {"shot_after_the_replay_ends",
     with_replay,
     "",
     "--headless --replay r.replay --shot 99999999:x.png",
     2,
     "tovlak: --shot 99999999:x.png: the replay ends at ",
     {},
     nothing},
    {"shot_after_the_keys_end",
     [](const fs::path& d) { write_file(d / "keys", "500 Space\n3000 Esc\n"); },
     "",
     "--headless --keys keys --shot 99999999:x.png",
     2,
     " ms, before the shot's moment; nothing was saved",
     {"TOVLAK.SCR"},
     nothing},
    {"shot_into_a_missing_folder",
     nothing,
     "",
     "--headless --until 1000 --shot 500:missing/x.png",
     1,
     "cannot save the shot at 500 ms as missing/x.png: No such file or directory",
     {"TOVLAK.SCR"},
     nothing},
    {"shot_onto_a_folder",
     [](const fs::path& d) { fs::create_directory(d / "pictures"); },
     "",
     "--headless --until 1000 --shot 500:pictures",
     1,
     "as pictures: Is a directory",
     {"TOVLAK.SCR"},
     nothing},
    {"shot_onto_a_device",
     nothing,
     "",
     "--headless --until 1000 --shot=500:/dev/full",
     1,
     "cannot save the shot at 500 ms as /dev/full: not a regular file",
     {},
     nothing},
    {"shot_without_a_file_name",
     nothing,
     "",
     "--headless --until 1000 --shot 50:",
     2,
     "--shot needs MS:FILE.png, not '50:'",
     {},
     nothing},
    {"good_shot_beside_a_bad_one",
     nothing,
     "",
     "--headless --until 1000 --shot 400:missing/a.png --shot 600:b.png",
     1,
     "as missing/a.png",
     {"TOVLAK.SCR", "b.png"},
     [](const fs::path& d) { EXPECT_GT(fs::file_size(d / "b.png"), 100u); }},

    // Recordings that cannot be written.
    {"record_into_a_missing_folder",
     [](const fs::path& d) { write_file(d / "keys", "500 Space\n3000 Esc\n"); },
     "",
     "--headless --keys keys --record missing/game.replay",
     1,
     "cannot write missing/game.replay.tmp: No such file or directory",
     {},
     nothing},
    {"record_onto_a_folder",
     [](const fs::path& d) {
         write_file(d / "keys", "500 Space\n3000 Esc\n");
         fs::create_directory(d / "games");
         write_file(d / "games/old.replay", "kept");
     },
     "",
     "--headless --keys keys --record=games",
     1,
     "cannot record into games: it is a folder",
     {},
     nothing},
    {"record_through_a_planted_link",
     [](const fs::path& d) {
         write_file(d / "keys", "500 Space\n3000 Esc\n");
         write_file(d / "precious", "not to be overwritten\n");
         fs::create_symlink("precious", d / "game.replay.tmp");
     },
     "",
     "--headless --keys keys --record game.replay",
     0,
     "",
     {"TOVLAK.SCR", "game.replay", "game.replay.tmp"},
     [](const fs::path& d) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(d / "game.replay.tmp"))) << "temporary file left";
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "game.replay")));
         EXPECT_EQ(read_file(d / "game.replay").rfind("tovlak-replay 1\n", 0), 0u);
     }},
    {"record_without_a_game_leaves_nothing",
     nothing,
     "",
     "--headless --until 2000 --record game.replay",
     0,
     "",
     {"TOVLAK.SCR"},
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "game.replay.tmp")); }},
    // The recording's file taken away during the game (by the F10 shell):
    // it cannot be put in place when the game ends, or when the run is
    // broken off in the middle of it.
    {"record_taken_away_before_the_game_ends",
     recording_taken_away(keys_start_f10_quit),
     "",
     "--headless --keys keys --shell ./take --record game.replay",
     1,
     "recording not saved: cannot rename game.replay.tmp to game.replay",
     {"TOVLAK.SCR"},
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "game.replay")); }},
    {"record_taken_away_before_the_run_is_broken_off",
     recording_taken_away("500 Space\n2000 F10\n"),
     "",
     "--headless --keys keys --until 4000 --shell ./take --record game.replay",
     1,
     "recording not saved: cannot rename game.replay.tmp to game.replay",
     {"TOVLAK.SCR"},
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "game.replay")); }},

    // Recordings and shots onto nodes that are no regular files: refused
    // before the run, the node as it was.
    {"record_onto_a_device",
     [](const fs::path& d) { with_keys(d, make_device); },
     "",
     "--headless --keys keys --record node",
     1,
     "cannot record into node: not a regular file",
     {},
     still_a_device},
    {"record_onto_a_fifo",
     [](const fs::path& d) { with_keys(d, make_fifo); },
     "",
     "--headless --keys keys --record node",
     1,
     "cannot record into node: not a regular file",
     {},
     still_a_fifo},
    {"record_through_a_link_to_a_device",
     [](const fs::path& d) { with_keys(d, make_link_to_a_device); },
     "",
     "--headless --keys keys --record node",
     1,
     "cannot record into node: not a regular file",
     {},
     still_a_link_to_a_device},
    {"shot_onto_a_made_device",
     make_device,
     "",
     "--headless --until 1000 --shot 500:node",
     1,
     "cannot save the shot at 500 ms as node: not a regular file",
     {},
     still_a_device},
    {"shot_onto_a_fifo",
     make_fifo,
     "",
     "--headless --until 1000 --shot 500:node",
     1,
     "cannot save the shot at 500 ms as node: not a regular file",
     {},
     still_a_fifo},
    {"shot_through_a_link_to_a_device",
     make_link_to_a_device,
     "",
     "--headless --until 1000 --shot 500:node",
     1,
     "cannot save the shot at 500 ms as node: not a regular file",
     {},
     still_a_link_to_a_device},
    // Through a link to a regular file: into the target, the link kept.
    {"shot_through_a_link_into_its_target",
     [](const fs::path& d) {
         write_file(d / "real.png", "old picture");
         fs::create_symlink("real.png", d / "pic.png");
     },
     "",
     "--headless --until 1000 --shot 500:pic.png",
     0,
     "",
     {"TOVLAK.SCR", "real.png"},
     [](const fs::path& d) {
         EXPECT_EQ(fs::read_symlink(d / "pic.png"), "real.png");
         EXPECT_EQ(read_file(d / "real.png").substr(1, 3), "PNG");
     }},
    {"record_through_a_link_into_its_target",
     [](const fs::path& d) {
         write_file(d / "keys", "500 Space\n3000 Esc\n");
         write_file(d / "real.replay", "old");
         fs::create_symlink("real.replay", d / "game.replay");
     },
     "",
     "--headless --keys keys --record game.replay",
     0,
     "",
     {"TOVLAK.SCR", "real.replay"},
     [](const fs::path& d) {
         EXPECT_EQ(fs::read_symlink(d / "game.replay"), "real.replay");
         EXPECT_EQ(read_file(d / "real.replay").rfind("tovlak-replay 1\n", 0), 0u);
     }},

    // Keys and replay files: a folder is no file, and their bytes are shown
    // escaped in messages.
    {"keys_from_a_folder",
     [](const fs::path& d) { fs::create_directory(d / "keysdir"); },
     "",
     "--headless --keys keysdir --until 1000",
     2,
     "cannot read keys file keysdir: Is a directory",
     {},
     nothing},
    {"keys_with_control_bytes",
     [](const fs::path& d) { write_file(d / "keys", "500 \x1b]0;OWNED\x07\n"); },
     "",
     "--headless --keys keys",
     2,
     "keys: line 1: unknown key '\\x1b]0;OWNED\\x07'",
     {},
     nothing},
    {"replay_with_control_bytes",
     [](const fs::path& d) { write_file(d / "r.replay", "tovlak-replay 1\n\x1b[2J\n"); },
     "",
     "--headless --replay r.replay",
     2,
     "r.replay: line 2: unknown line '\\x1b[2J'",
     {},
     nothing},

    // Options that would do nothing in the run asked for.
    {"replay_and_record",
     with_replay,
     "",
     "--headless --replay r.replay --record y.replay",
     2,
     "--record does nothing with --replay --headless: it works only for a game",
     {},
     nothing},
    {"timedemo_and_shot",
     with_replay,
     "",
     "--timedemo r.replay --shot 10:y.png",
     2,
     "--shot does nothing with --timedemo: it works only with --headless",
     {},
     nothing},
    {"replay_and_timedemo",
     with_replay,
     "",
     "--replay r.replay --timedemo r.replay",
     2,
     "--replay and --timedemo are two different runs",
     {},
     nothing},
    {"replay_until",
     with_replay,
     "",
     "--headless --replay r.replay --until 5",
     2,
     "--until does nothing with --replay --headless",
     {},
     nothing},
    {"keys_in_the_window",
     [](const fs::path& d) { write_file(d / "keys", "500 Esc\n"); },
     "",
     "--keys keys",
     2,
     "--keys does nothing in a game in the window: it works only for a game with --headless",
     {},
     nothing},
    {"volume_headless",
     nothing,
     "",
     "--headless --until 10 --volume 5",
     2,
     "--volume does nothing in a game with --headless: it works only in the window",
     {},
     nothing},

    // A bare --shell name never runs a program from the current directory.
    {"shell_name_from_path_only",
     [](const fs::path& d) {
         write_file(d / "keys", keys_start_f10_quit);
         write_file(d / "sh", "#!/bin/sh\necho planted > planted-ran\n", true);
         fs::create_directory(d / "bin");
         write_file(d / "bin/sh", "#!/bin/sh\necho path > \"$HOME/path-ran\"\n", true);
     },
     "PATH=.:bin:\"$PWD/bin\":/usr/bin:/bin",
     "--headless --keys keys --shell sh",
     0,
     "",
     {"TOVLAK.SCR", "path-ran"},
     [](const fs::path& d) {
         EXPECT_FALSE(fs::exists(d / "planted-ran")) << "./sh was run";
         EXPECT_EQ(read_file(d / "path-ran"), "path\n");
     }},
    {"shell_name_nowhere_on_path",
     [](const fs::path& d) {
         write_file(d / "keys", keys_start_f10_quit);
         write_file(d / "myshell", "#!/bin/sh\necho planted > planted-ran\n", true);
     },
     "PATH=.:/usr/bin:/bin",
     "--headless --keys keys --shell myshell",
     0,
     "",
     {"TOVLAK.SCR"},
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "planted-ran")) << "./myshell was run"; }},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, GivesItsMessageAndStatusAndKeepsEveryFile) {
    const Case& c = GetParam();
    const test_files::ScratchDir root("bad-input");
    const fs::path dir = root / "work";
    fs::create_directory(dir);
    c.prepare(dir);
    const std::vector<std::string> before = snapshot(dir);

    // A game keeps its scores in the folder; a replay uses none.
    const bool game = c.args.find("--replay") == std::string::npos && c.args.find("--timedemo") == std::string::npos;
    RunResult r = run_in(dir, c.env, c.args + (game ? " --scores TOVLAK.SCR" : ""));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.says) EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "");
    // No message drives the terminal it is shown on.
    for (char ch : r.err) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 32) << r.err;

    // Everything that was there is still there, byte for byte; nothing new
    // but what the case may write.
    auto allowed = [&](const std::string& entry) {
        for (const auto& name : c.may_change)
            if (entry.rfind(name + " ", 0) == 0) return true;
        return false;
    };
    std::vector<std::string> kept, after;
    for (const auto& e : before)
        if (!allowed(e)) kept.push_back(e);
    for (const auto& e : snapshot(dir))
        if (!allowed(e)) after.push_back(e);
    EXPECT_EQ(after, kept);
    c.check(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Inputs without a bound: a device that never ends, keys that run out with
// nothing to end the run. Each ends at once with status 2 and a message,
// in little memory; a pipe of keys still plays.
TEST(UnboundedInputs, EndAtOnceWithStatusTwoInBoundedMemory) {
    struct Input {
        const char* name;
        std::vector<std::string> args;
        std::string keys;   // the keys file's text, "" for none
        std::string piped;  // standard input
        int status;
        const char* says;
    };
    const std::string longer = "is longer than any game can make it (more than 4194304 bytes)";
    const std::string ran_out = "ran out while the program waited for a key: end them with Esc, or give --until";
    const Input inputs[] = {
        {"keys from /dev/zero", {"--headless", "--keys", "/dev/zero"}, "", "", 2, "keys file /dev/zero "},
        {"replay from /dev/zero", {"--headless", "--replay", "/dev/zero"}, "", "", 2, "replay file /dev/zero "},
        {"timed replay from /dev/zero", {"--timedemo", "/dev/zero"}, "", "", 2, "replay file /dev/zero "},
        {"keys without an end", {"--headless", "--keys", "KEYS"}, "0 Space\n", "", 2, "the keys of KEYS "},
        {"empty keys", {"--headless", "--keys", "KEYS"}, " ", "", 2, "the keys of KEYS "},
        {"keys that end in a game", {"--headless", "--keys", "KEYS"}, "500 Space\n1000 Down\n", "", 2,
         "the keys of KEYS "},
        {"keys from a pipe", {"--headless", "--keys", "/dev/stdin"}, "", "500 Space\n3000 Esc\n", 0, ""},
    };
    const test_files::ScratchDir scratch("unbounded");
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        const std::string keys = (scratch / "keys").string();
        if (!in.keys.empty()) write_file(keys, in.keys == " " ? "" : in.keys);
        std::vector<std::string> args{TOVLAK_BINARY};
        for (const std::string& a : in.args) args.push_back(a == "KEYS" ? keys : a);
        if (in.args[1] == "--keys") {
            args.push_back("--scores");
            args.push_back((scratch / "s.scr").string());
        }
        int input[2], errors[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(errors), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], 0);
            dup2(errors[1], 2);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            close(input[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        close(errors[1]);
        if (!in.piped.empty()) {
            ASSERT_EQ(write(input[1], in.piped.data(), in.piped.size()), static_cast<ssize_t>(in.piped.size()));
        }
        close(input[1]);
        // A hang is ended here; the runs themselves take well under a second.
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd done{pidfd, POLLIN, 0};
        const bool ended = poll(&done, 1, 20000) > 0;
        if (!ended) kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        close(pidfd);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
        close(errors[0]);
        ASSERT_TRUE(ended) << "it ran on";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == in.status) << status << ": " << said;
        if (*in.says) {
            std::string says = in.says;
            if (auto at = says.find("KEYS"); at != std::string::npos) says.replace(at, 4, keys);
            const std::string& end = std::string(in.says).find("the keys") == 0 ? ran_out : longer;
            EXPECT_EQ(said, "tovlak: " + says + end + "\n");
        } else {
            EXPECT_EQ(said, "");
        }
        // The sanitizers' own memory included.
        EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "kilobytes at the most";
    }
}

}  // namespace
