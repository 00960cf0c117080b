/*
 * Fills in the security headers an answer lacks and builds the content policy for the site's
 * pages. add_security_headers leaves a header that is already set as it is, so an answer that
 * needs a wider policy, such as site_policy's, must carry it before this runs. site_policy scans
 * the HTML for inline blocks and lists their SHA-256 hashes in base64, the form in which a browser
 * matches them.
 */
#include "board/server/security_headers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "board/server/crypto.h"

namespace board {

const char* const inert_policy = "default-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

namespace {

// Header names compare without regard to case, so a "content-security-policy" already set counts
// and no second one is added; a browser would enforce both together.
bool has_header(const Response& r, std::string_view name) {
    for (const auto& [n, v] : r.headers)
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                  [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return true;
    return false;
}

std::string base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
        // n input bytes give n + 1 digits and the rest is padding: the single byte "M" (77) makes
        // v = 77 << 16, whose first two groups are 19 and 16, so "TQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[v >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

// The hashes of the page's inline blocks of one element: <style>...</style>,
// or <script> blocks without a src.
std::string inline_hashes(std::string_view html, std::string_view element) {
    const std::string open = "<" + std::string(element), close = "</" + std::string(element) + ">";
    std::string out;
    for (size_t at = html.find(open); at != std::string_view::npos; at = html.find(open, at + 1)) {
        const char after = at + open.size() < html.size() ? html[at + open.size()] : '\0';
        // The name must end here, or "<script" would also match a longer element name that begins
        // the same way.
        if (after != '>' && after != ' ' && after != '\t' && after != '\n') continue;
        const size_t start = html.find('>', at);
        const size_t end = start == std::string_view::npos ? start : html.find(close, start);
        if (end == std::string_view::npos) break;
        if (html.substr(at, start - at).find(" src=") != std::string_view::npos) continue;
        // The hash covers exactly the text between the tags, white space included, because the
        // browser hashes the same span; a page changed after this no longer matches its policy.
        out += " 'sha256-" + base64(sha256(html.substr(start + 1, end - start - 1))) + "'";
    }
    return out;
}

}  // namespace

void add_security_headers(Response& r) {
    if (!has_header(r, "Content-Security-Policy")) r.headers.emplace_back("Content-Security-Policy", inert_policy);
    if (!has_header(r, "X-Content-Type-Options")) r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (!has_header(r, "Referrer-Policy")) r.headers.emplace_back("Referrer-Policy", "no-referrer");
}

std::string site_policy(std::string_view html) {
    return "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'" + inline_hashes(html, "script") +
           "; style-src 'self'" + inline_hashes(html, "style") +
           "; img-src 'self' data: blob:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
           "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace board
