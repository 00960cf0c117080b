/*
 * Puts OpenSSL's calls behind functions that take and return byte strings. The random generator
 * and the two hashes throw when the library reports a failure, so a caller never goes on with an
 * unfilled buffer. Digests come back raw, and hex makes them printable; from_hex reports bad text
 * by nullopt instead of throwing.
 */
#include "board/server/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace board {

std::string random_bytes(size_t n) {
    std::string out(n, '\0');
    // Only 1 means success; a test for non-zero would let a result of -1 pass.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("the system's random generator failed");
    return out;
}

std::string sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // The length is given because a digest may hold zero bytes, which would end a C string early.
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length))
        throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<char*>(mac), length);
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    // The sizes are compared first, since CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // As unsigned char, 0xaf gives indexes 10 and 15; a negative char would index before digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Upper-case digits and odd lengths are refused, while empty text gives an empty string.
std::optional<std::string> from_hex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

}  // namespace board
