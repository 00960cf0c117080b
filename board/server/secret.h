#pragma once
// The server's secret: 32 random bytes made on the first start, kept in a
// file of mode 0600 (64 hexadecimal digits), never written anywhere else.
// Servers that share a database share this file, so that each takes the
// others' tickets and agrees on the daily second.

#include <string>

namespace board {

// Reads the secret at path, or makes it when there is no file there. Throws
// std::runtime_error (naming the file, never its contents) when the file is
// not a regular file of this user's, is open to other users, or is not a
// secret this server wrote.
std::string load_or_create_secret(const std::string& path);

}  // namespace board
