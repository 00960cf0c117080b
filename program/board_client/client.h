#pragma once
// The window's connection to a board, on a thread of its own: it fetches a
// ticket ahead of each game, posts finished games and says how they stand.
// The game asks it only for the ticket in hand and hands it finished games,
// and neither waits on the network; a board that does not answer costs the
// player nothing but the posting, which waits for it in the kept games.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "program/board_client/api.h"
#include "program/board_client/http.h"
#include "program/board_client/kept_games.h"

namespace tovlak::board_client {

struct ClientSettings {
    std::string url;          // as normalise_board_url gives it
    std::string ca_file;      // the authorities of the board's certificate; "" for the system's
    BoardKind kind = BoardKind::all;
    std::string adapter;      // the adapter the games are played on
    std::string data_folder;  // with its trailing slash; empty: there is none
    // The player's details sent with each game; its name is empty until
    // the player gives one.
    board_protocol::PlayerDetails details;
    // A line for the player (the window's title and stderr); called from
    // either thread.
    std::function<void(const std::string&)> tell;
    // A line for stderr alone.
    std::function<void(const std::string&)> log;
};

// The wait before the next try at a board that did not answer, after a
// wait of `backoff` (zero: the first): doubling from 15 s up to 5 minutes.
std::chrono::seconds longer_backoff(std::chrono::seconds backoff);

class BoardClient {
public:
    explicit BoardClient(ClientSettings settings);
    // A posting under way gets a moment to finish, then is broken off; its
    // game stays kept either way.
    ~BoardClient();
    BoardClient(const BoardClient&) = delete;
    BoardClient& operator=(const BoardClient&) = delete;

    // The ticket for the game that starts now, if one is in hand; the next
    // one is asked for at once.
    std::optional<Ticket> take_ticket();
    // Keeps a game played on a ticket that ended in a game over; false when
    // it could not be kept (the reason has been told).
    bool keep(const Ticket& ticket, std::string replay);
    // Posts whatever is kept for this board, in the background.
    void post_kept();
    void set_name(const std::string& name);
    bool has_name();

private:
    using Clock = std::chrono::steady_clock;
    void run();
    void fetch_ticket();
    void post_all();
    // One kept game; false when the others must wait too.
    bool post_one(const KeptGame& game, const board_protocol::PlayerDetails& details, const std::string& key);
    void not_reached(const std::string& why);
    void reached();
    void retry_posts_later();
    HttpAnswer post_json(const std::string& path, const std::string& body, size_t answer_limit);

    ClientSettings settings_;
    std::string kept_folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    bool stop_ = false;
    bool thread_done_ = false;
    std::atomic<bool> cancel_{false};
    // Guarded by mutex_.
    std::optional<Ticket> in_hand_;
    Clock::time_point in_hand_since_;
    bool want_ticket_ = true;
    Clock::time_point next_ticket_try_;
    bool want_post_ = true;
    Clock::time_point next_post_try_;
    std::chrono::seconds ticket_backoff_{0}, post_backoff_{0};
    bool said_no_ticket_ = false;
    // The worker's own.
    bool adapter_refused_ = false;
    bool told_unreached_ = false;
    bool told_no_ticket_ = false;
    bool told_playing_ = false;
    bool told_no_name_ = false;
    std::string player_key_;
    std::thread thread_;
};

}  // namespace tovlak::board_client
