// tovlak-board: the board server, or an operator's command on its database.

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "board/server/log.h"
#include "board/server/operator_commands.h"
#include "board/server/last_screens.h"
#include "board/server/options.h"
#include "board/server/server.h"
#include "board/server/storage.h"

#ifndef TOVLAK_COMMIT
// Used when the build passes no commit of its own, so --version still prints a complete line.
#define TOVLAK_COMMIT "unknown"
#endif

// The drawing child is recognised before option parsing and only with exactly three values after
// its flag; with any other count the flag goes to the option parser.
int main(int argc, char** argv) {
    // The server's own child that draws an entry's last screen.
    if (argc == 5 && std::string(argv[1]) == "--draw-last-screen")
        return board::draw_last_screen_main(std::atoi(argv[2]), std::atoll(argv[3]),
                                            std::strtoull(argv[4], nullptr, 10));
    board::BoardOptions options;
    std::string error;
    // A bad command line exits with 2, a failure while running with 1.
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
    // Ignored before either path below starts: a write to a closed connection or pipe then fails
    // with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // An empty command name means serve, so a command never constructs the server.
        if (!board::operator_command(options).empty()) return board::run_operator_command(options);
        board::BoardServer server(options);
        return server.run();
    } catch (const std::exception& e) {
        board::server_log().event(board::operator_command(options).empty() ? "start_failed" : "command_failed",
                                  {{"error", e.what()}});
        return 1;
    }
}
