/*
 * Carries out one operator command on the board's database and returns the exit status, 0 when
 * done and 1 when refused. The backup comes first and returns before any storage is opened; the
 * other commands share one storage from open_storage. Removing or blocking a player starts from a
 * name and acts on the player key that holds it. The code counts on exactly one command being set:
 * parse_board_options refuses two, and with none the last branch would run with an empty name.
 */
#include "board/server/operator_commands.h"

#include <cstdio>
#include <iostream>

#include "board/server/dates.h"
#include "board/server/log.h"
#include "board/server/names.h"
#include "board/server/operator_notes.h"
#include "board/server/server.h"
#include "board/server/sqlite_backup.h"
#include "board/server/storage.h"

namespace board {

namespace {

// Returns 1 so that a caller can print the reason and leave in one statement.
int refuse(const std::string& why) {
    std::cerr << "tovlak-board: " << why << "\n";
    return 1;
}

int list_recent(Storage& storage, int count) {
    const auto entries = storage.recent(count);
    // The widths pad but do not cut, so a longer name pushes the rest of its row to the right.
    std::printf("%-10s %-39s %10s  %-20s  %s\n", "id", "name", "score", "time", "board");
    for (const BoardEntry& e : entries)
        std::printf("%-10lld %-39s %10d  %-20s  %s\n", static_cast<long long>(e.id), e.name.c_str(), e.score,
                    iso8601(e.posted_ms).c_str(), e.day.empty() ? "all-time" : ("daily " + e.day).c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int run_operator_command(const BoardOptions& options) {
    const std::string data = data_folder(options);
    const std::string db = options.db.empty() ? data + "/board.sqlite" : options.db;
    if (!options.backup_file.empty()) {
        if (is_postgres_address(db))
            return refuse("a PostgreSQL board is copied with pg_dump, not --backup (README: Backing up a board)");
        const int64_t bytes = backup_sqlite(db, options.backup_file);
        tell_operator("backup", "copied the SQLite database " + db + " into " + options.backup_file + " (" +
                                    std::to_string(bytes) + " bytes)");
        return 0;
    }
    // The folder must exist before a SQLite file in it can be opened; a PostgreSQL board needs
    // none.
    if (!is_postgres_address(db)) make_private_folder(data);
    auto storage = open_storage(db, 1);
    if (options.list_recent > 0) return list_recent(*storage, options.list_recent);
    if (options.remove_id) {
        const std::string id = std::to_string(*options.remove_id);
        if (!storage->remove(*options.remove_id)) {
            server_log().event("remove_failed", {{"id", id}, {"reason", "no entry " + id}, {"db", storage->describe()}});
            return 1;
        }
        server_log().event("removed", {{"id", id}, {"db", storage->describe()}});
        std::cout << "removed entry " << id << " and its recording\n";
        return 0;
    }
    // Only the two player commands get this far, so an empty remove_player means the name is
    // block_player's.
    const std::string& name = options.remove_player.empty() ? options.block_player : options.remove_player;
    const std::string no_player = "no player key holds the name '" + name + "'";
    if (!options.remove_player.empty()) {
        const auto removed = storage->remove_player(name_claim(name));
        // An unset result means no key holds the name; a count of 0 still passes as success.
        if (!removed) return refuse(no_player);
        tell_operator("player_removed", "removed " + std::to_string(*removed) +
                                            " entries and their recordings of the player key that holds the name '" +
                                            name + "'");
        return 0;
    }
    if (!storage->block_player(name_claim(name), now_ms())) return refuse(no_player);
    tell_operator("player_blocked", "blocked the player key that holds the name '" + name +
                                        "': its games are refused from now on (reason blocked)");
    return 0;
}

}  // namespace board
