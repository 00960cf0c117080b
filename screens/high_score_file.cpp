/*
 * Turns the high-score table into its 460-byte file image and back, and loads and saves that
 * image. Decoding works over a table that already holds values, which stay wherever the file is
 * too short. The three saving functions go through save(), which hands save_file a callback: it
 * receives the file's present bytes, or null when there is no file, and returns the new bytes, or
 * nullopt to leave the file alone. Deciding inside the callback ties the decision to the file's
 * contents at the time of the save, not to an earlier read.
 */
#include "screens/high_score_file.h"

#include <cstring>
#include <optional>

bool (*score_save_step_hook)(ScoreSaveStep step) = nullptr;
SaveWait score_lock_wait;

namespace {

// The offsets 40 and 44 used for score and level below follow from this size and have to change
// with it.
constexpr size_t name_size = sizeof(HighScoreEntry{}.name);

// Shifting fixes the byte order whatever the machine's own is: 500 (0x1F4) in 4 bytes becomes F4
// 01 00 00.
void put_le(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_le(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// The first bytes of a little-endian field of `width` bytes replaced by
// the `supplied` bytes at `from`.
uint32_t overlay(uint32_t value, int width, const uint8_t* from, size_t supplied) {
    // Holds the widest field, 4 bytes. For example, 0x00012345 is laid out as 45 23 01 00; one
    // supplied byte FF makes it FF 23 01 00, read back as 0x000123FF. The supplied count may
    // exceed the width, since callers pass all that is left of the file, so the copy is capped.
    uint8_t field[4];
    put_le(field, value, width);
    std::memcpy(field, from, supplied < static_cast<size_t>(width) ? supplied : static_cast<size_t>(width));
    return get_le(field, width);
}

void note(std::string* error, const std::string& why) {
    if (error) *error = why;
}

std::string encoded(const HighScoreTable& table) {
    uint8_t bytes[score_file_size];
    encode_high_scores(table, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Saves into the real file behind the path (a symlink's target), under the
// file's lock; the reason for a failure in *error.
bool save(const std::string& path, size_t read_limit, const FileUpdate& update, std::string* error) {
    if (path.empty()) {
        note(error, "no file name");
        return false;
    }
    std::string why;
    const std::string target = save_target(path, why);
    if (target.empty()) {
        note(error, why);
        return false;
    }
    // An unchanged file counts as success, because a callback may decide that there is nothing to
    // write.
    switch (save_file(target, ".tmp", read_limit, update, score_lock_wait, why, score_save_step_hook)) {
    case SaveResult::saved:
    case SaveResult::unchanged: return true;
    case SaveResult::timed_out:
        note(error, "another copy of the game has held it for " + std::to_string(score_lock_wait.most_ms / 1000) +
                        " seconds without finishing its save");
        return false;
    case SaveResult::given_up:
        note(error, "the save was broken off while another copy of the game held it");
        return false;
    case SaveResult::failed: break;
    }
    note(error, why);
    return false;
}

void decode_file(const std::string& bytes, HighScoreTable& table) {
    decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table, 10);
}

}  // namespace

void encode_high_scores(const HighScoreTable& table, uint8_t (&bytes)[score_file_size]) {
    for (size_t i = 0; i < 10; ++i) {
        // The fields are placed one by one because a record has 46 bytes, while the struct is
        // normally padded to 48; copying it whole would shift the records after the first.
        const HighScoreEntry& e = table.entries[i];
        uint8_t* record = bytes + i * score_record_size;
        std::memcpy(record, e.name, name_size);
        put_le(record + 40, static_cast<uint32_t>(e.score), 4);
        put_le(record + 44, static_cast<uint16_t>(e.level), 2);
    }
}

void decode_high_scores(const uint8_t* bytes, size_t size, HighScoreTable& table, int records) {
    for (int i = 0; i < records && i < 10; ++i) {
        HighScoreEntry& e = table.entries[i];
        const size_t at = static_cast<size_t>(i) * score_record_size;
        // With 100 bytes, records 0 and 1 are complete, record 2 starts at 92 and gets only the
        // first 8 bytes of its name, and record 3 would start at 138, so the loop ends.
        if (at >= size) break;
        const size_t left = size - at;
        std::memcpy(e.name, bytes + at, left < name_size ? left : name_size);
        // A damaged name: never longer than 39 characters.
        if (std::memchr(e.name, 0, name_size) == nullptr) e.name[name_size - 1] = '\0';
        // With 42 bytes left, the two low bytes of the score are replaced and the level below
        // keeps its value.
        if (left > 40)
            e.score = static_cast<int32_t>(overlay(static_cast<uint32_t>(e.score), 4, bytes + at + 40, left - 40));
        if (left > 44)
            e.level = static_cast<int16_t>(overlay(static_cast<uint16_t>(e.level), 2, bytes + at + 44, left - 44));
    }
}

FileRead read_high_score_file(const std::string& path, HighScoreTable& table, int records, std::string* error) {
    // A negative count reads nothing, and a count above ten is capped at the whole file.
    size_t wanted = static_cast<size_t>(records < 0 ? 0 : records) * score_record_size;
    if (wanted > score_file_size) wanted = score_file_size;
    std::string bytes, why;
    const FileRead result = read_file_bytes(path, wanted, bytes, why);
    if (result != FileRead::read) {
        note(error, why);
        return result;
    }
    decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table, records);
    return FileRead::read;
}

bool write_high_score_file(const std::string& path, const HighScoreTable& table, std::string* error) {
    const std::string bytes = encoded(table);
    // The read limit is 0 because this callback ignores what the file holds.
    return save(path, 0, [&bytes](const std::string*) { return std::optional<std::string>(bytes); }, error);
}

bool create_high_score_file(const std::string& path, HighScoreTable& table, std::string* error) {
    // Kept so that each run of the callback starts from the caller's values and not from what an
    // earlier run decoded.
    const HighScoreTable fresh = table;
    return save(
        path, score_file_size,
        [&](const std::string* now) -> std::optional<std::string> {
            table = fresh;
            if (!now) return encoded(table);
            // Another copy made the file meanwhile: its table is the one.
            decode_file(*now, table);
            return std::nullopt;
        },
        error);
}

bool save_high_score_entry(const std::string& path, const HighScoreTable& base, const HighScoreEntry& entry,
                           HighScoreTable& saved, std::string* error) {
    HighScoreTable now_table;
    const bool done = save(
        path, score_file_size,
        [&](const std::string* now) -> std::optional<std::string> {
            // Records that a short file lacks come from base.
            now_table = base;
            if (now) decode_file(*now, now_table);
            // Better entries came in meanwhile: this one drops out.
            if (entry.score <= now_table.entries[9].score) return std::nullopt;
            // The insertion always drops the tenth entry, so the test above has to come first; it
            // also turns away a score equal to the tenth. The place comes back with an empty name,
            // which is filled in next.
            HighScoreEntry& place = now_table.entries[insert_high_score_into(now_table, entry.score, entry.level)];
            const size_t length = strnlen(entry.name, name_size - 1);
            std::memcpy(place.name, entry.name, length);
            place.name[length] = '\0';
            return encoded(now_table);
        },
        error);
    // This also runs when the entry dropped out, so the caller then gets the file's table without
    // it.
    if (done) saved = now_table;
    return done;
}
