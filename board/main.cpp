// tovlak-board: the board server, or the operator's removal of an entry.

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "board/server/last_screens.h"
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
    if (!storage->remove(*options.remove_id)) {
        std::cerr << "tovlak-board: there is no entry " << *options.remove_id << "\n";
        return 1;
    }
    std::cout << "removed entry " << *options.remove_id << "\n";
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // The server's own child that draws an entry's last screen.
    if (argc == 5 && std::string(argv[1]) == "--draw-last-screen")
        return board::draw_last_screen_main(std::atoi(argv[2]), std::atoll(argv[3]),
                                            std::strtoull(argv[4], nullptr, 10));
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
        std::cerr << "tovlak-board: " << e.what() << "\n";
        return 1;
    }
}
