// The verifying workers are reused from game to game: a game gives the
// verdict and trace it gives replayed on its own, whatever the worker did
// before it, a game that broke a limit included.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "board/server/crypto.h"
#include "board/server/verifying_workers.h"
#include "board/server/worker_protocol.h"
#include "board/verify.h"
#include "program/record.h"
#include "program/replay.h"
#include "processes.h"
#include "test_files.h"

namespace {

using namespace board;
using board_test::children_of;

ReplayFile stored_game(const std::string& name) {
    ReplayFile r;
    std::string error;
    EXPECT_TRUE(
        parse_replay(test_files::read_file(test_files::source_path("tests/replays/reference/" + name)), r, error))
        << name << ": " << error;
    return r;
}

// The pool's one worker, once it has started: the child of the workers'
// process, which is the test's only child.
pid_t the_worker() {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < until;) {
        const std::vector<pid_t> supervisor = children_of(getpid());
        if (supervisor.size() == 1)
            if (const std::vector<pid_t> workers = children_of(supervisor[0]); workers.size() == 1) return workers[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no worker";
    return -1;
}

WorkResult verified(VerifyingWorkers& pool, const ReplayFile& game, const std::function<void()>& meanwhile = {}) {
    std::mutex m;
    std::condition_variable done;
    std::optional<WorkResult> result;
    EXPECT_TRUE(pool.submit(game, [&](WorkResult r) {
        std::lock_guard lock(m);
        result = std::move(r);
        done.notify_all();
    }));
    if (meanwhile) meanwhile();
    std::unique_lock lock(m);
    done.wait(lock, [&] { return result.has_value(); });
    return *result;
}

TEST(WorkerPayload, ARecordingComesBackAsItWasAndAnythingElseIsRefused) {
    const ReplayFile game = stored_game("smart_77_000.replay");
    ReplayFile back;
    ASSERT_TRUE(replay_of_payload(job_payload(game), back));
    EXPECT_EQ(tovlak::format_replay(back), tovlak::format_replay(game));
    const std::string payload = job_payload(game);
    for (const std::string& bad :
         {std::string(), payload.substr(0, 10), payload.substr(0, payload.size() - 1), payload + "x"})
        EXPECT_FALSE(replay_of_payload(bad, back)) << bad.size() << " bytes";
}

// One worker, so every game runs where the last one did: after each game
// that breaks a limit (the worker killed, or the game stopped at its ticks)
// the next game's verdict and trace are those of its replay on its own.
TEST(WorkerReuse, AGameAfterOneThatBrokeALimitGetsItsOwnVerdict) {
    // The shortest and the longest of the stored games that end in a game over.
    ReplayFile short_game, long_game;
    Verdict own, long_verdict;
    std::string own_digest;
    for (const char* name :
         {"smart_77_000.replay", "smart_77_001.replay", "smart_77_002.replay", "smart_77_003.replay",
          "smart_91_003.replay", "smart_91_008.replay", "smart_91_013.replay", "smart_93_007.replay"}) {
        const ReplayFile game = stored_game(name);
        std::string trace;
        const Verdict v = verify_replay(game, VerifyLimits{}, &trace);
        if (v.end != GameEnd::game_over) continue;
        if (own_digest.empty() || v.ticks < own.ticks) {
            short_game = game;
            own = v;
            own_digest = sha256(trace);
        }
        if (v.ticks > long_verdict.ticks) {
            long_game = game;
            long_verdict = v;
        }
    }
    ASSERT_GT(long_verdict.ticks, own.ticks);

    // How each limit is broken by a game handed to a worker that was
    // stopped (it reads the game only once it runs again): left stopped, it
    // is killed at the game's wall-clock deadline; sent the signal of its
    // CPU timer, it ends as the timer ends it. A game longer than the ticks
    // allowed is stopped by the verdict.
    struct Case {
        const char* what;
        WorkerLimits limits;
        std::function<void(pid_t stopped_worker)> break_limit;
        WorkOutcome outcome;
    };
    WorkerLimits ticks, cpu, wall;
    ticks.max_ticks = (own.ticks + long_verdict.ticks) / 2;
    wall.wall_seconds = 1;
    const Case cases[] = {
        {"ticks", ticks, {}, WorkOutcome::verdict},
        {"CPU time", cpu,
         [](pid_t worker) {
             // Once the game is on its way to the stopped worker (its
             // socket, descriptor 3, holds it): a worker ended before it
             // was handed the game would be replaced and the game verified.
             for (int look = 0; look < 1000 && board_test::unread_bytes(worker, 3) <= 0; ++look)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             if (board_test::unread_bytes(worker, 3) <= 0) ADD_FAILURE() << "the game never reached the worker";
             kill(worker, SIGXCPU);
             kill(worker, SIGCONT);
         },
         WorkOutcome::time_limit},
        {"wall-clock time", wall, [](pid_t) {}, WorkOutcome::time_limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkerLimits limits = c.limits;
        limits.workers = 1;
        VerifyingWorkers pool(limits);
        for (int round = 0; round < 2; ++round) {
            const WorkResult before = verified(pool, short_game);
            ASSERT_EQ(before.outcome, WorkOutcome::verdict);
            EXPECT_EQ(before.verdict, own);
            EXPECT_EQ(before.trace_digest, own_digest);

            const pid_t worker = the_worker();
            if (c.break_limit) kill(worker, SIGSTOP);
            const WorkResult broken = verified(pool, long_game, [&] {
                if (c.break_limit) c.break_limit(worker);
            });
            EXPECT_EQ(broken.outcome, c.outcome);
            if (broken.outcome == WorkOutcome::verdict) {
                EXPECT_EQ(broken.verdict.end, GameEnd::over_limit);
            }

            const WorkResult after = verified(pool, short_game);
            ASSERT_EQ(after.outcome, WorkOutcome::verdict);
            EXPECT_EQ(after.verdict, own);
            EXPECT_EQ(after.trace_digest, own_digest);
            EXPECT_NE(the_worker(), worker) << "the worker that broke a limit was replaced";
        }
    }
}

}  // namespace
