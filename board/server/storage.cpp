/*
 * Chooses the database behind a Storage by the form of its address, turns a store's reads into
 * ranked pages, and packs recordings with zlib for storing. The two board_page forms number the
 * entries they read on from a first rank: the offset plus one, or the standing of the page's first
 * entry. Recordings go through compress_recording on the way in and decompress_recording on the
 * way out, which answers nullopt to data it cannot unpack whole.
 */
#include "board/server/storage.h"

#include <zlib.h>

#include "board/server/limits.h"
#include "board/server/storage_postgres.h"
#include "board/server/storage_sqlite.h"

namespace board {

bool is_postgres_address(const std::string& db) {
    // rfind from position 0 can match at the start alone, so a file path with such a scheme
    // further in stays a path.
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> open_storage(const std::string& db, int max_connections) {
    if (is_postgres_address(db)) return open_postgres_storage(db, max_connections);
    return open_sqlite_storage(db, max_connections);
}

namespace {
// Offset 999 is still read by counting places; 1000 goes through place_at.
constexpr int64_t counted_offsets = 1000;

std::vector<BoardEntry> ranked(std::vector<BoardEntry> entries, int64_t first_rank) {
    for (size_t i = 0; i < entries.size(); ++i) entries[i].rank = first_rank + static_cast<int64_t>(i);
    return entries;
}
}  // namespace

std::vector<BoardEntry> board_page(Storage& storage, const std::string& day, int64_t offset, int limit,
                                   bool with_recordings) {
    // Near the top, counting the places skipped costs less than finding the
    // place from the counts.
    if (offset < counted_offsets) return ranked(storage.board(day, offset, limit, with_recordings), offset + 1);
    // If the cursor's scores start at place 4998, offset 5000 comes back with a skip of 2.
    const auto place = storage.place_at(day, offset);
    if (!place) return {};
    return ranked(storage.board_at(day, place->from, false, limit, with_recordings, place->skip), offset + 1);
}

std::vector<BoardEntry> board_page(Storage& storage, const std::string& day, BoardCursor cursor, bool before, int limit,
                                   bool with_recordings) {
    auto entries = storage.board_at(day, cursor, before, limit, with_recordings, 0);
    if (entries.empty()) return entries;
    // One standing is enough, as a page's entries follow one another without gaps.
    const int64_t first = storage.standing(day, {entries[0].score, entries[0].id}).first;
    return ranked(std::move(entries), first);
}

std::string compress_recording(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    // zlib's default level: recordings come out as small as at its best
    // (some 6 KB of 28), in a quarter of the time, which every post spends.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  text.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw StorageError("cannot compress a recording");
    // compress2 has set size to the bytes really written, below the bound reserved.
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
        // Checked after each chunk, so a small input that unpacks hugely ends at most 16384 bytes
        // past the limit.
        if (out.size() > max_posted_recording_bytes) status = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace board
