#pragma once
// What the board needs of OpenSSL's libcrypto: random bytes, SHA-256, HMAC
// with SHA-256 and a comparison that takes the same time wherever two
// strings differ.

#include <optional>
#include <string>
#include <string_view>

namespace board {

// n bytes from the system's cryptographic generator; throws when it fails.
std::string random_bytes(size_t n);
// 32 raw bytes each.
std::string sha256(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);
// True when a and b hold the same bytes; the time depends on their length
// only.
bool equal_in_constant_time(std::string_view a, std::string_view b);

// Lower-case hexadecimal, and back (nullopt for anything else).
std::string hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view text);

}  // namespace board
