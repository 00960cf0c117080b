#pragma once

#include <memory>
#include <string>

#include "board/server/storage.h"

namespace board {

// The boards in a PostgreSQL database, given by its libpq address.
std::unique_ptr<Storage> open_postgres_storage(const std::string& address, int max_connections);

}  // namespace board
