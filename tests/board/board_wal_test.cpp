// SQLite's write-ahead log under games stored while readers never pause:
// every moment some reader holds a snapshot, which alone would keep the log
// from ever being reset, so that it grew by every game. The writer empties
// it once it passes its bound, and readers that start meanwhile read the
// database itself.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "board/server/storage.h"
#include "test_files.h"

namespace {

off_t size_of(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? s.st_size : 0;
}

TEST(BoardSqliteLog, ReadersThatNeverPauseDoNotKeepTheLogFromBeingEmptied) {
    test_files::ScratchDir scratch("board-wal");
    const std::string path = (scratch / "board.sqlite").string();
    auto storage = board::open_storage(path, 8);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            std::mt19937 random(r);
            while (!stop) {
                storage->board("", random() % 100, 50, true);
                ++reads;
            }
        });

    constexpr int games = 2500;
    constexpr size_t recording_bytes = 16 * 1024;  // as stored: random bytes do not compress
    std::mt19937 random(7);
    off_t largest = 0;
    for (int n = 0; n < games; ++n) {
        board::NewGame g;
        g.ticket_id = "ticket-" + std::to_string(n);
        g.name = "player " + std::to_string(n);
        g.claim = g.name;
        g.player = "hash-of-" + g.name;
        g.score = static_cast<int32_t>(random() % 100000);
        g.played_ms = 60000;
        g.posted_ms = 1714567890000 + n;
        g.recording_hash = "recording-" + std::to_string(n);
        g.recording.resize(recording_bytes);
        for (char& c : g.recording) c = static_cast<char>(random());
        ASSERT_EQ(storage->add_game(g).outcome, board::AddOutcome::added);
        largest = std::max(largest, size_of(path + "-wal"));
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_GT(reads, games) << "the readers read all along";
    // The games wrote twice the bound and more; the log stayed within it,
    // and one writer's batch.
    EXPECT_GT(static_cast<int64_t>(games * recording_bytes), int64_t{32} << 20);
    EXPECT_LE(largest, off_t{16} << 20) << "the log grew to " << (largest >> 20) << " MiB";
}

}  // namespace
