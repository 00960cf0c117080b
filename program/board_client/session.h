#pragma once
// Playing for a board in the window: around the real host, a recorder of
// every real game whose seed comes from the board's ticket; the finished
// game kept at once and posted after the game-over screen (the board name
// asked for there once, when there is none yet).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "program/board_client/client.h"
#include "program/record.h"

namespace tovlak::board_client {

struct SessionSettings {
    ClientSettings client;
    // Keeps a board name the player typed, for the next runs.
    std::function<void(const std::string& name)> remember_name;
};

class BoardSession {
public:
    BoardSession(Host& inner, SessionSettings settings);
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // The host the program runs on while it plays for the board.
    Host& host() { return recorder_; }

private:
    void game_ended(const ReplayFile& replay, int16_t result);
    void game_over_seen(int16_t key);

    SessionSettings settings_;
    BoardClient client_;
    RecordingHost recorder_;
    std::optional<Ticket> ticket_;  // the game's under way
    bool kept_unposted_ = false;    // a finished game waits for its posting
};

// The data folder the board's files live in: $XDG_DATA_HOME/tovlak/ or
// ~/.local/share/tovlak/, created when missing; empty when there is none.
std::string board_data_folder();

}  // namespace tovlak::board_client
