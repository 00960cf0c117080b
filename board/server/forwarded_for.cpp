/*
 * Cuts the header down to its last element, peels off quotes, brackets and a port, and accepts
 * what is left only if it parses as an IP address. Anything else ends in nullopt, which the
 * session replaces with the peer's own address.
 */
#include "board/server/forwarded_for.h"

#include <boost/asio/ip/address.hpp>

namespace board {

namespace {
std::string_view trimmed(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// An address as digits, dots and colons only: no zone of a link-local
// address, which names nothing on another machine.
std::optional<std::string> address_of(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
        return std::nullopt;
    boost::system::error_code ec;
    auto ip = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (ip.is_v6() && ip.to_v6().is_v4_mapped())
        ip = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6());
    return ip.to_string();
}
}  // namespace

std::optional<std::string> forwarded_client(std::string_view header) {
    const size_t comma = header.rfind(',');
    std::string_view last = trimmed(comma == std::string_view::npos ? header : header.substr(comma + 1));
    // A lone quote is both first and last; the size check keeps it from passing as a pair.
    if (last.size() >= 2 && last.front() == '"' && last.back() == '"') last = trimmed(last.substr(1, last.size() - 2));
    if (!last.empty() && last.front() == '[') {
        // [v6] or [v6]:port
        const size_t close = last.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view rest = last.substr(close + 1);
        if (!rest.empty() && !(rest.front() == ':' && all_digits(rest.substr(1)))) return std::nullopt;
        return address_of(last.substr(1, close - 1));
    }
    // v4:port has one colon; a bare v6 address has more.
    const size_t colon = last.find(':');
    if (colon != std::string_view::npos && last.find(':', colon + 1) == std::string_view::npos) {
        if (!all_digits(last.substr(colon + 1))) return std::nullopt;
        last = last.substr(0, colon);
    }
    return address_of(last);
}

}  // namespace board
