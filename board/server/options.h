#pragma once
// tovlak-board's options, from the command line and from a configuration
// file (--config FILE: one "name = value" a line, the long options' names;
// the command line wins).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/server/limits.h"

namespace board {

struct BoardOptions {
    std::string listen = "127.0.0.1:8080";
    std::string db;           // a file, or a postgresql:// address; "" for DATA/board.sqlite
    std::string data_dir;     // "" for $XDG_DATA_HOME/tovlak-board
    std::string secret_file;  // "" for DATA/secret
    std::string web_dir;
    int workers = 0;          // 0: one for each processor
    int queue = -1;           // -1: default_queue_per_worker for each worker
    int threads = 0;          // 0: as many as processors, at least min_default_threads
    uint64_t max_ticks = 0;   // 0: the verifier's default
    int worker_cpu_seconds = default_worker_cpu_seconds;
    int64_t worker_memory_mb = default_worker_memory_mb;
    int worker_wall_seconds = default_worker_wall_seconds;
    int64_t keep_replays = 0;
    int64_t keep_entries = default_keep_entries;  // 0: keep every entry
    int keep_days = default_keep_days;
    int kept_pictures = default_kept_pictures;  // pictures of entries' last screens kept; 0 makes none
    std::string public_url;     // the board's address as the world reaches it
    double rate = default_rate;
    double burst = default_burst;
    int max_connections = default_max_connections;
    int connections_per_address = default_connections_per_address;
    int64_t body_memory_mb = default_body_memory_mb;  // request bodies being read and handled, in all
    int request_timeout_ms = default_request_timeout_ms;
    std::string proxy;        // a reverse proxy's address, whose X-Forwarded-For is taken
    double play_time_scale = default_play_time_scale;
    bool metrics = false;        // /metrics on the main address
    std::string metrics_listen;  // or on an address of its own
    int64_t tickets_per_hour = default_tickets_per_hour;  // by one address, and by one player key
    int64_t clock_offset_s = 0;     // the server's clock moved, for tests
    std::optional<int64_t> remove_id;
    // The operator's other commands, each run instead of the server.
    std::string backup_file;
    std::string remove_player, block_player;
    int list_recent = 0;
    bool help = false, version = false;
};

// False with a message when an option is unknown, lacks its value or has a
// value out of its range; a configuration file's lines are read first.
bool parse_board_options(const std::vector<std::string>& args, BoardOptions& options, std::string& error);
std::string board_help();

// The operator command the options ask for instead of serving ("--remove",
// "--backup", ...), or "" to serve.
std::string operator_command(const BoardOptions& options);

// The data folder the options name (not yet made).
std::string data_folder(const BoardOptions& options);

}  // namespace board
