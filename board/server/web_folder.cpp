/*
 * Turns a request's path into a response holding one file of a single folder. The constructor
 * fixes the folder's real path; serve decodes the request, checks it name by name, then resolves
 * links and checks where the result lies before opening it. Both checks are needed, as the first
 * sees only the text and the second only the place it leads to. Each refusal gives the same
 * not-found answer, whatever its cause.
 */
#include "board/server/web_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/security_headers.h"

namespace board {

namespace {
// Compares endings with their dot and in exact case: "a.mjs" does not match ".js", and "a.HTML"
// falls through to the plain byte type.
const char* content_type_of(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},           {".json", "application/json"},
        {".webmanifest", "application/manifest+json"}, {".png", "image/png"},
        {".svg", "image/svg+xml"},               {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},   {".replay", "text/plain; charset=us-ascii"},
        {".data", "application/octet-stream"},
    };
    for (const auto& [ext, type] : types) {
        const std::string e = ext;
        if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return type;
    }
    return "application/octet-stream";
}

Response not_found() { return error_response(Reason::not_found, "no such page"); }
}  // namespace

// Decodes exactly once, so "%252e" becomes the text "%2e" and not a dot. Callers must check the
// decoded text, because "%2e%2e" comes out as "..".
std::optional<std::string> percent_decode_path(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // Both digits must be there: in "/a%2" the sign is at 2 and the size is 4, so 2 + 2 >=
            // 4 refuses it.
            if (i + 2 >= path.size()) return std::nullopt;
            auto digit = [](char h) {
                return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            };
            const int hi = digit(path[i + 1]), lo = digit(path[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi << 4 | lo);
            i += 2;
        }
        // A NUL would end the path early in the C calls, which would then see another name than
        // the checks did.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

WebFolder::WebFolder(const std::string& dir) {
    char real[PATH_MAX];
    struct stat st {};
    if (!realpath(dir.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("the web folder " + dir +
                                 " is not a folder: `make web` (or `make board`) builds the page into build-web/site");
    root_ = real;
}

Response WebFolder::serve(const std::string& raw_path) const {
    const auto path = percent_decode_path(raw_path);
    if (!path || path->empty() || (*path)[0] != '/' || path->find('\\') != std::string::npos) return not_found();
    std::string relative;
    // Empty segments are dropped, so "//a///b/" becomes "/a/b" and "/" leaves relative empty,
    // which names the folder itself.
    for (size_t start = 1; start <= path->size();) {
        size_t end = path->find('/', start);
        if (end == std::string::npos) end = path->size();
        const std::string segment = path->substr(start, end - start);
        // No step up, and no file or folder whose name begins with a dot.
        if (!segment.empty() && segment[0] == '.') return not_found();
        if (!segment.empty()) relative += "/" + segment;
        start = end + 1;
    }
    std::string file = root_ + relative;
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) file += "/index.html";

    char real[PATH_MAX];
    if (!realpath(file.c_str(), real)) return not_found();
    const std::string resolved = real;
    // The closing slash keeps a neighbour such as "/srv/site2" from passing as part of
    // "/srv/site"; a root of "/" already has it.
    const std::string inside = root_ == "/" ? root_ : root_ + "/";
    // The search for a hidden name starts at the slash that ends the root, so dots in the folders
    // above it do not count but the first name below it does.
    if (resolved.compare(0, inside.size(), inside) != 0 || resolved.find("/.", inside.size() - 1) != std::string::npos)
        return not_found();
    // O_NONBLOCK keeps the open from waiting on a FIFO. The path is already resolved, so
    // O_NOFOLLOW fails only if its last part has become a link since.
    const int fd = open(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return not_found();
    Response r;
    // Type and size are taken from the open descriptor, so they belong to the file about to be
    // read even if its name now leads elsewhere.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_static_file_bytes) {
        close(fd);
        return not_found();
    }
    r.body.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < r.body.size()) {
        const ssize_t n = read(fd, r.body.data() + got, r.body.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // Drops the zero bytes left over when the file gave less than its size promised.
    r.body.resize(got);
    r.content_type = content_type_of(resolved);
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.headers.emplace_back("Content-Security-Policy",
                           site_policy(r.content_type.rfind("text/html", 0) == 0 ? std::string_view(r.body) : ""));
    return r;
}

}  // namespace board
