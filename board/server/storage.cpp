#include "board/server/storage.h"

#include <zlib.h>

#include "board/server/limits.h"
#include "board/server/storage_postgres.h"
#include "board/server/storage_sqlite.h"

namespace board {

bool is_postgres_address(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> open_storage(const std::string& db, int max_connections) {
    if (is_postgres_address(db)) return open_postgres_storage(db, max_connections);
    return open_sqlite_storage(db, max_connections);
}

std::string compress_recording(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    // zlib's default level: recordings come out as small as at its best
    // (some 6 KB of 28), in a quarter of the time, which every post spends.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  text.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw StorageError("cannot compress a recording");
    out.resize(size);
    return out;
}

std::optional<std::string> decompress_recording(const std::string& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (out.size() > max_posted_recording_bytes) status = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace board
