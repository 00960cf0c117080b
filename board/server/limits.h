#pragma once
// The bounds on everything the board takes from outside, and the defaults
// of the server's options, in one place.

#include <cstddef>
#include <cstdint>

#include "board_protocol/bounds.h"

namespace board {

// A recording's text, as the game writes it, posted to the board.
constexpr size_t max_posted_recording_bytes = board_protocol::max_recording_bytes;
// A board name.
constexpr size_t max_name_length = board_protocol::max_name_length;
// The random key a client makes once and keeps.
constexpr size_t min_player_key_length = board_protocol::min_player_key_length;
constexpr size_t max_player_key_length = board_protocol::max_player_key_length;
constexpr size_t max_ticket_length = board_protocol::max_ticket_length;

// HTTP: a request's line and headers, and its body. A recording posted as a
// JSON string takes two bytes for each line end.
constexpr size_t max_header_bytes = 8 * 1024;
constexpr size_t max_small_body_bytes = 4 * 1024;
constexpr size_t max_game_body_bytes = 2 * max_posted_recording_bytes + 64 * 1024;
// A static file of the web folder served whole.
constexpr uint64_t max_static_file_bytes = 64ull << 20;

// A ticket lives a day and is good for one game.
constexpr int64_t ticket_lifetime_ms = 24 * 3600 * 1000;
// A ticket dated this far ahead of the server's clock (another server's
// clock running fast) is still taken.
constexpr int64_t ticket_clock_skew_ms = 5 * 60 * 1000;

// A game arrives no sooner after its ticket than it lasts at its own pace,
// less this much (clocks and the client's own pace are not exact).
constexpr int64_t early_tolerance_ms = 2000;
constexpr double early_tolerance_share = 0.02;

// A ticket whose game arrives too early this many times is kept; the next
// such refusal spends it.
constexpr int64_t max_early_refusals = 5;

// Reading a board.
constexpr int default_board_limit = 50;
constexpr int max_board_limit = 100;
constexpr int64_t max_board_offset = 10'000'000;
// Past days listed on the /board page.
constexpr int board_page_days = 60;

// The defaults of the server's options (--help gives them), which the
// verifying workers and the HTTP server also start from. --max-ticks
// defaults to the verifier's own bound (VerifyLimits, board/verify.h).
constexpr int default_queue_per_worker = 32;  // games waiting beyond the workers
constexpr int default_worker_cpu_seconds = 5;
constexpr int64_t default_worker_memory_mb = 512;
constexpr int default_worker_wall_seconds = 10;
constexpr int min_default_threads = 4;  // one a processor, but at least these
constexpr int default_request_timeout_ms = 10000;
constexpr int answer_write_timeout_ms = 30000;  // an answer written whole
constexpr int default_max_connections = 1024;
constexpr int default_connections_per_address = 16;
constexpr int64_t default_body_memory_mb = 64;
constexpr size_t default_body_memory_bytes = static_cast<size_t>(default_body_memory_mb) << 20;
constexpr double default_rate = 10;  // requests a second per client address
constexpr double default_burst = 50;
constexpr int64_t default_tickets_per_hour = 60;
constexpr double default_play_time_scale = 1.0;  // less only for tests
constexpr int64_t default_keep_entries = 10000;
constexpr int default_keep_days = 7;

// The wait a client is asked for (Retry-After) when the database, the
// verifying workers or the connections are not there for it.
constexpr int retry_after_unavailable_s = 5;

}  // namespace board

// The board's own pages: names a search lists, a player's last games and
// daily boards shown.
constexpr int search_results = 50;
constexpr int player_page_games = 20;
constexpr int player_page_days = 10;
// Pictures of entries' last screens kept on disk, and the largest one.
constexpr int default_kept_pictures = 10000;
constexpr size_t max_picture_bytes = 256 * 1024;
// Pictures made at once; a request beyond them is asked to come back.
constexpr int pictures_made_at_once = 2;
