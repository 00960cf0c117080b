// The program as a user or an attacker starts it, with bad numbers, shots
// and recordings that cannot be written, planted links and a planted
// program: each case gives its message and exit status, leaves no stray
// file and keeps what was there before byte for byte. In the sanitizer
// build the binary runs under ASan and UBSan.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::string command = "cd '" + dir.string() + "' && env " + env + " HOME='" + dir.string() + "' '" +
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
    {"until_beyond_the_clock", nothing, "", "--headless --until 9223372036854776", 2,
     "--until needs a number of milliseconds, 0 to 9223372036854775, not '9223372036854776'", {}, nothing},
    {"until_negative", nothing, "", "--headless --until -5", 2, "0 to 9223372036854775, not '-5'", {}, nothing},
    {"until_not_a_number", nothing, "", "--headless --until=soon", 2, "not 'soon'", {}, nothing},
    {"shot_time_beyond_64_bits", nothing, "", "--headless --until 1000 --shot 99999999999999999999:x.png", 2,
     "--shot needs MS:FILE.png with MS 0 to 9223372036854775", {}, nothing},
    {"calendar_at_the_top", nothing, "", "--headless --until 1000 --calendar 9223372036854775807", 2,
     "--calendar needs a number of seconds, 0 to 9223362813482738953", {}, nothing},
    {"calendar_negative", nothing, "", "--headless --until 1000 --calendar=-1", 2, "not '-1'", {}, nothing},
    {"volume_beyond", nothing, "", "--volume=101", 2, "--volume takes 0 to 100, not '101'", {}, nothing},
    {"keys_time_beyond_64_bits",
     [](const fs::path& d) { write_file(d / "keys", "500 Space\n99999999999999999999 Esc\n"); }, "",
     "--headless --keys keys", 2, "keys: line 2: expected a time in milliseconds, 0 to 9223372036854775", {},
     nothing},
    {"keys_time_beyond_the_clock", [](const fs::path& d) { write_file(d / "keys", "9223372036854776 Esc\n"); },
     "", "--headless --keys keys", 2, "line 1: expected a time", {}, nothing},
    {"headless_with_nothing_to_end_it", nothing, "", "--headless", 2,
     "--headless needs --until or --keys: nothing would end the run", {}, nothing},
    {"flag_with_a_value", nothing, "", "--headless=yes --until 10", 2, "option --headless takes no value", {},
     nothing},

    // Shots that cannot be written.
    {"shot_into_a_missing_folder", nothing, "", "--headless --until 1000 --shot 500:missing/x.png", 1,
     "cannot save the shot at 500 ms as missing/x.png: No such file or directory", {"TOVLAK.SCR"}, nothing},
    {"shot_onto_a_folder", [](const fs::path& d) { fs::create_directory(d / "pictures"); }, "",
     "--headless --until 1000 --shot 500:pictures", 1, "as pictures: Is a directory", {"TOVLAK.SCR"}, nothing},
    {"shot_onto_a_full_disk", nothing, "", "--headless --until 1000 --shot=500:/dev/full", 1,
     "as /dev/full: Write Error (No space left on device)", {"TOVLAK.SCR"}, nothing},
    {"shot_without_a_file_name", nothing, "", "--headless --until 1000 --shot 50:", 2,
     "--shot needs MS:FILE.png, not '50:'", {}, nothing},
    {"good_shot_beside_a_bad_one", nothing, "", "--headless --until 1000 --shot 400:missing/a.png --shot 600:b.png",
     1, "as missing/a.png", {"TOVLAK.SCR", "b.png"},
     [](const fs::path& d) { EXPECT_GT(fs::file_size(d / "b.png"), 100u); }},

    // Recordings that cannot be written.
    {"record_into_a_missing_folder", [](const fs::path& d) { write_file(d / "keys", "500 Space\n3000 Esc\n"); },
     "", "--headless --keys keys --record missing/game.replay", 1,
     "cannot write missing/game.replay.tmp: No such file or directory", {}, nothing},
    {"record_onto_a_folder",
     [](const fs::path& d) {
         write_file(d / "keys", "500 Space\n3000 Esc\n");
         fs::create_directory(d / "games");
         write_file(d / "games/old.replay", "kept");
     },
     "", "--headless --keys keys --record=games", 1, "cannot record into games: it is a folder", {}, nothing},
    {"record_through_a_planted_link",
     [](const fs::path& d) {
         write_file(d / "keys", "500 Space\n3000 Esc\n");
         write_file(d / "precious", "not to be overwritten\n");
         fs::create_symlink("precious", d / "game.replay.tmp");
     },
     "", "--headless --keys keys --record game.replay", 0, "", {"TOVLAK.SCR", "game.replay", "game.replay.tmp"},
     [](const fs::path& d) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(d / "game.replay.tmp"))) << "temporary file left";
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "game.replay")));
         EXPECT_EQ(read_file(d / "game.replay").rfind("tovlak-replay 1\n", 0), 0u);
     }},
    {"record_without_a_game_leaves_nothing", nothing, "", "--headless --until 2000 --record game.replay", 0, "",
     {"TOVLAK.SCR"}, [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "game.replay.tmp")); }},
    // The recording's file taken away during the game (by the F10 shell):
    // it cannot be put in place when the game ends, or when the run is
    // broken off in the middle of it.
    {"record_taken_away_before_the_game_ends", recording_taken_away(keys_start_f10_quit), "",
     "--headless --keys keys --shell ./take --record game.replay", 1,
     "recording not saved: cannot rename game.replay.tmp to game.replay", {"TOVLAK.SCR"},
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "game.replay")); }},
    {"record_taken_away_before_the_run_is_broken_off", recording_taken_away("500 Space\n2000 F10\n"), "",
     "--headless --keys keys --until 4000 --shell ./take --record game.replay", 1,
     "recording not saved: cannot rename game.replay.tmp to game.replay", {"TOVLAK.SCR"},
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "game.replay")); }},

    // A bare --shell name never runs a program from the current directory.
    {"shell_name_from_path_only",
     [](const fs::path& d) {
         write_file(d / "keys", keys_start_f10_quit);
         write_file(d / "sh", "#!/bin/sh\necho planted > planted-ran\n", true);
         fs::create_directory(d / "bin");
         write_file(d / "bin/sh", "#!/bin/sh\necho path > \"$HOME/path-ran\"\n", true);
     },
     "PATH=.:bin:\"$PWD/bin\":/usr/bin:/bin", "--headless --keys keys --shell sh", 0, "",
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
     "PATH=.:/usr/bin:/bin", "--headless --keys keys --shell myshell", 0, "", {"TOVLAK.SCR"},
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

    RunResult r = run_in(dir, c.env, c.args + " --scores TOVLAK.SCR");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.says) EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "");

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

}  // namespace
