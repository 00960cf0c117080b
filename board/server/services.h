#pragma once
// What the routes work with: the storage, the verifying workers, the ticket
// signer and the daily second, the server's settings, its threads and its
// clock.

#include <cstdint>
#include <functional>
#include <string>

#include "board/server/daily.h"
#include "board/server/limits.h"
#include "board/server/storage.h"
#include "board/server/tickets.h"
#include "board/server/verifying_workers.h"

namespace board {

class Operations;

struct BoardSettings {
    // How much of a game's own length must pass between its ticket and its
    // arrival: 1 for the real check, less only for tests.
    double play_time_scale = default_play_time_scale;
    // Recordings kept: those in any board's first N; 0 keeps every one.
    int64_t keep_replays = 0;
    // Entries kept (entry_keeping.h); 0 keeps every one.
    int64_t keep_entries = 0;
    int keep_days = 0;
    // The web build served at /, or "" for none.
    std::string web_dir;
    // /metrics on the main address.
    bool metrics = false;
    // Tickets one address, and one player key, may take in an hour.
    int64_t tickets_per_hour = default_tickets_per_hour;
    // The board's address as the world reaches it ("https://board.example"),
    // for the addresses pages share; "" leaves them relative.
    std::string public_url;
    // Where pictures of entries' last screens are kept ("" makes none), and
    // how many.
    std::string pictures_dir;
    int kept_pictures = 0;
};

struct Services {
    Storage& storage;
    VerifyingWorkers& workers;
    const TicketSigner& tickets;
    const DailySecond& daily;
    const BoardSettings& settings;
    // Runs work on the server's threads.
    std::function<void(std::function<void()>)> post;
    // Milliseconds since 1970.
    std::function<int64_t()> clock;
    // The log, the metrics and the health addresses.
    Operations* operations = nullptr;
};

}  // namespace board
