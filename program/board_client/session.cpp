/*
 * Ties recorded games to board tickets and posts the results. The recorder's first callback takes
 * a ticket and supplies its calendar value; the second keeps the finished game, and the game-over
 * hook then asks for a name if needed and posts what was kept. The hook is a global that captures
 * the session, so the destructor has to clear it.
 */
#include "program/board_client/session.h"

#include <cstdlib>
#include <filesystem>

#include "platform/key_codes.h"
#include "program/board_client/name_prompt.h"
#include "program/score_location.h"
#include "program/startup.h"

namespace tovlak::board_client {

// client_ and recorder_ read settings_, not the parameter, which has been moved from by then;
// settings_ must stay declared first.
BoardSession::BoardSession(Host& inner, SessionSettings settings)
    : settings_(std::move(settings)),
      client_(settings_.client),
      recorder_(inner, settings_.client.adapter,
                GameRecorder{[this]() -> std::optional<int64_t> {
                                 ticket_ = client_.take_ticket();
                                 if (!ticket_) return std::nullopt;
                                 return ticket_->calendar;
                             },
                             [this](const ReplayFile& replay, int16_t result) { game_ended(replay, result); }}) {
    game_hooks.over = [this](int16_t key) { game_over_seen(key); };
}

BoardSession::~BoardSession() { game_hooks.over = nullptr; }

// A game over is kept at once, before the game-over screen: closing the
// window there loses nothing. A game left with Escape is no scored game.
void BoardSession::game_ended(const ReplayFile& replay, int16_t result) {
    std::optional<Ticket> ticket;
    // The swap empties ticket_, so a ticket serves one game at most, even one left with Escape.
    ticket.swap(ticket_);
    if (!ticket || result == key_escape) return;
    // keep stands left of the ||, so it runs even when the flag is already set.
    kept_unposted_ = client_.keep(*ticket, format_replay(replay)) || kept_unposted_;
}

void BoardSession::game_over_seen(int16_t key) {
    if (!kept_unposted_) return;
    kept_unposted_ = false;
    if (!client_.has_name() && key != key_escape) {
        if (settings_.client.tell) settings_.client.tell("type your name for the board below the table, then Enter");
        const std::string name = ask_board_name();
        if (valid_board_name(name)) {
            client_.set_name(name);
            if (settings_.remember_name) settings_.remember_name(name);
        }
    }
    client_.post_kept();
}

std::string board_data_folder() {
    std::string folder = user_score_directory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) return "";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder's existence decides, not the error code of its creation.
    return std::filesystem::is_directory(folder, ec) ? folder : "";
}

}  // namespace tovlak::board_client
