#pragma once

#include <memory>
#include <string>

#include "board/server/storage.h"

namespace board {

// The boards in one SQLite file (write-ahead log, every commit synced).
std::unique_ptr<Storage> open_sqlite_storage(const std::string& path, int max_connections);

}  // namespace board
