#pragma once
// For the tests of saves that meet: a score table any game beats, and
// another copy of the game stopped (SIGSTOP, a debugger, a laptop lid) in
// the middle of its save of the score file.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "screens/high_score_file.h"
#include "screens/high_scores.h"

namespace stopped_holder {

// Ten entries with scores of 10 down to 1, so that any game qualifies.
inline HighScoreTable low_table() {
    HighScoreTable t = default_high_scores;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(t.entries[i].name, sizeof t.entries[i].name, "Old %d", i);
        t.entries[i].score = 10 - i;
        t.entries[i].level = 1;
    }
    return t;
}

enum class Stopped { while_creating, while_saving };

// A child that saves as the game does (creating the file, or putting an
// entry into it) and stops itself at the write; returned once stopped.
inline pid_t start(const std::filesystem::path& file, Stopped moment) {
    pid_t pid = fork();
    if (pid == 0) {
        score_save_step_hook = [](ScoreSaveStep step) {
            if (step == ScoreSaveStep::write) raise(SIGSTOP);
            return true;
        };
        HighScoreTable table = low_table();
        if (moment == Stopped::while_creating) {
            create_high_score_file(file.string(), table);
        } else {
            HighScoreTable saved;
            HighScoreEntry entry{};
            std::strcpy(entry.name, "Holder");
            entry.score = 1000;
            save_high_score_entry(file.string(), table, entry, saved);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the holder stopped in its save";
    return pid;
}

}  // namespace stopped_holder
