// tovlak-board: the board server, or the operator's removal of an entry.

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "board/server/log.h"
#include "board/server/options.h"
#include "board/server/server.h"
#include "board/server/storage.h"

#ifndef TOVLAK_COMMIT
#define TOVLAK_COMMIT "unknown"
#endif

namespace {
int remove_entry(const board::BoardOptions& options) {
    const std::string data = board::data_folder(options);
    const std::string db = options.db.empty() ? data + "/board.sqlite" : options.db;
    if (!board::is_postgres_address(db)) board::make_private_folder(data);
    auto storage = board::open_storage(db, 1);
    const std::string id = std::to_string(*options.remove_id);
    if (!storage->remove(*options.remove_id)) {
        board::server_log().event("remove_failed",
                                  {{"id", id}, {"reason", "no entry " + id}, {"db", storage->describe()}});
        return 1;
    }
    board::server_log().event("removed", {{"id", id}, {"db", storage->describe()}});
    std::cout << "removed entry " << id << "\n";
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    board::BoardOptions options;
    std::string error;
    if (!board::parse_board_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "tovlak-board: " << error << "\n(tovlak-board --help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << board::board_help();
        return 0;
    }
    if (options.version) {
        std::cout << "tovlak-board 1.01 (commit " << TOVLAK_COMMIT << ")\n";
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    try {
        if (options.remove_id) return remove_entry(options);
        board::BoardServer server(options);
        return server.run();
    } catch (const std::exception& e) {
        board::server_log().event(options.remove_id ? "remove_failed" : "start_failed", {{"error", e.what()}});
        return 1;
    }
}
