// Fills a board's database with made-up entries for the read benchmarks:
//
//   tovlak_board_fill --db FILE|postgresql://... --entries N
//
// The tables are the server's own (made by its storage); the rows are
// inserted by the database itself in one statement: scores spread over
// 0 to 199,999, one entry in ten on one of thirty daily boards, each with
// the print of a game of some 400 pieces (11 hashes) that copies are
// looked up in, the names of 50,000 players (twenty entries
// each) claimed.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "board/server/names.h"
#include "board/server/storage.h"

int main(int argc, char** argv) {
    std::string db;
    long entries = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--db") db = argv[i + 1];
        else if (name == "--entries") entries = std::stol(argv[i + 1]);
    }
    if (db.empty() || entries <= 0 || entries > 100'000'000) {
        std::cerr << "usage: tovlak_board_fill --db FILE|postgresql://... --entries N\n";
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    board::open_storage(db, 1);  // the server's tables
    const std::string n = std::to_string(entries);
    if (board::is_postgres_address(db)) {
        PGconn* c = PQconnectdb(db.c_str());
        const std::string statements[] = {
            "INSERT INTO entries (day, name, claim, player, score, level, columns, ticks, played_ms, posted_ms, "
            "ticket, recording_hash)"
            " SELECT CASE WHEN i % 10 = 0 THEN to_char(date '2024-01-01' + (i % 30), 'YYYY-MM-DD') END,"
            " 'PLAYER ' || (i % 50000), " + board::name_claim_sql("'PLAYER ' || (i % 50000)") + ", 'fill', (random() * 199999)::int, 1 + i % 10, i % 40,"
            " 10000, 60000, 1704067200000 + i, 'fill-' || i, 'fill-recording-' || i FROM generate_series(1, " +
                n + ") AS i",
            "INSERT INTO days (day) SELECT to_char(date '2024-01-01' + d, 'YYYY-MM-DD') FROM generate_series(0, 29) AS d"
            " ON CONFLICT DO NOTHING",
            "INSERT INTO play_prints (entry_id, pieces, keys) SELECT e.id, 400, ARRAY(SELECT (random() * 1.8e19 - 9.0e18)::bigint"
            " FROM generate_series(0, 10) AS k WHERE e.id > 0) FROM entries e",
            "INSERT INTO names SELECT DISTINCT claim, player FROM entries ON CONFLICT DO NOTHING",
            // What autovacuum does in time: the visibility map for index-only scans.
            "VACUUM ANALYZE"};
        for (const std::string& sql : statements) {
            PGresult* r = PQexec(c, sql.c_str());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok) std::cerr << PQerrorMessage(c);
            PQclear(r);
            if (!ok) {
                PQfinish(c);
                return 1;
            }
        }
        PQfinish(c);
    } else {
        sqlite3* c = nullptr;
        sqlite3_open(db.c_str(), &c);
        const std::string sql =
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
            ")"
            " INSERT INTO entries (day, name, claim, player, score, level, columns, ticks, played_ms, posted_ms, "
            "ticket, recording_hash)"
            " SELECT CASE WHEN i % 10 = 0 THEN date('2024-01-01', '+' || (i % 30) || ' days') END,"
            " 'PLAYER ' || (i % 50000), " + board::name_claim_sql("'PLAYER ' || (i % 50000)") + ", 'fill', abs(random()) % 200000, 1 + i % 10, i % 40,"
            " 10000, 60000, 1704067200000 + i, 'fill-' || i, 'fill-recording-' || i FROM n;"
            " WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < 29)"
            " INSERT OR IGNORE INTO days (day) SELECT date('2024-01-01', '+' || k || ' days') FROM d;"
            " INSERT INTO play_prints (entry_id, pieces, keys) SELECT id, 400, randomblob(88) FROM entries;"
            " INSERT OR IGNORE INTO play_keys (key, entry_id)"
            "  SELECT substr(p.keys, 8 * s.i + 1, 8), p.entry_id FROM play_prints p, play_slots s WHERE 8 * s.i < length(p.keys);"
            " INSERT OR IGNORE INTO names SELECT DISTINCT claim, player FROM entries; COMMIT; ANALYZE;";
        char* error = nullptr;
        if (sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::cerr << error << "\n";
            return 1;
        }
        sqlite3_close(c);
    }
    board::open_storage(db, 1);  // which counts the entries by score for the ranks
    std::printf("filled %ld entries in %.1f s\n", entries,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
