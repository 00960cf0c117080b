#pragma once
// The client a trusted reverse proxy names in X-Forwarded-For. Each proxy
// appends the address it took the request from, so the last element is the
// one the trusted proxy wrote; the ones before it may be anything a client
// sent. Proxies write an address bare or with its port: 192.0.2.1,
// 192.0.2.1:4711, 2001:db8::1, [2001:db8::1], [2001:db8::1]:4711.

#include <optional>
#include <string>
#include <string_view>

namespace board {

// The address, written as the server writes addresses, or nullopt when the
// last element names none ("unknown", a hidden name, nothing).
std::optional<std::string> forwarded_client(std::string_view header);

}  // namespace board
