#pragma once

#include <string>

namespace board {

// Copies the SQLite board `from` into the file `to` as it stood at one
// moment, while servers go on reading and writing it: SQLite's online
// backup, in one read transaction, which a write-ahead log lets writers
// go on beside. The copy is written beside `to` (mode 0600) and renamed
// over it once whole and synced; its size in bytes. Throws StorageError.
int64_t backup_sqlite(const std::string& from, const std::string& to);

}  // namespace board
