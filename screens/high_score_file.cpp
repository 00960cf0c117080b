#include "screens/high_score_file.h"

#include <cstring>

bool (*score_save_step_hook)(ScoreSaveStep step) = nullptr;

namespace {

constexpr size_t name_size = sizeof(HighScoreEntry{}.name);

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
    uint8_t field[4];
    put_le(field, value, width);
    std::memcpy(field, from, supplied < static_cast<size_t>(width) ? supplied : static_cast<size_t>(width));
    return get_le(field, width);
}

void note(std::string* error, const std::string& why) {
    if (error) *error = why;
}

// The real file behind the path, and the one temporary name all saves use.
struct SaveFiles {
    std::string target, temporary;
};

bool save_files(const std::string& path, SaveFiles& files, std::string* error) {
    if (path.empty()) {
        note(error, "no file name");
        return false;
    }
    std::string why;
    files.target = save_target(path, why);
    if (files.target.empty()) {
        note(error, why);
        return false;
    }
    files.temporary = files.target + ".tmp";
    return true;
}

bool replace(const SaveFiles& files, const HighScoreTable& table, std::string* error) {
    uint8_t bytes[score_file_size];
    encode_high_scores(table, bytes);
    std::string why;
    if (replace_file(files.target, files.temporary,
                             std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes), why,
                             score_save_step_hook))
        return true;
    note(error, why);
    return false;
}

}  // namespace

void encode_high_scores(const HighScoreTable& table, uint8_t (&bytes)[score_file_size]) {
    for (size_t i = 0; i < 10; ++i) {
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
        if (at >= size) break;
        const size_t left = size - at;
        std::memcpy(e.name, bytes + at, left < name_size ? left : name_size);
        // A damaged name: never longer than 39 characters.
        if (std::memchr(e.name, 0, name_size) == nullptr) e.name[name_size - 1] = '\0';
        if (left > 40)
            e.score = static_cast<int32_t>(overlay(static_cast<uint32_t>(e.score), 4, bytes + at + 40, left - 40));
        if (left > 44)
            e.level = static_cast<int16_t>(overlay(static_cast<uint16_t>(e.level), 2, bytes + at + 44, left - 44));
    }
}

FileRead read_high_score_file(const std::string& path, HighScoreTable& table, int records, std::string* error) {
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
    SaveFiles files;
    if (!save_files(path, files, error)) return false;
    FolderLock lock(folder_of(files.target));
    return replace(files, table, error);
}

bool create_high_score_file(const std::string& path, HighScoreTable& table, std::string* error) {
    SaveFiles files;
    if (!save_files(path, files, error)) return false;
    FolderLock lock(folder_of(files.target));
    switch (read_high_score_file(files.target, table, 10, error)) {
    case FileRead::read: return true;
    case FileRead::failed: return false;
    case FileRead::missing: break;
    }
    return replace(files, table, error);
}

bool save_high_score_entry(const std::string& path, const HighScoreTable& base, const HighScoreEntry& entry,
                           HighScoreTable& saved, std::string* error) {
    SaveFiles files;
    if (!save_files(path, files, error)) return false;
    FolderLock lock(folder_of(files.target));
    HighScoreTable now = base;
    if (read_high_score_file(files.target, now, 10, error) == FileRead::failed) return false;
    if (entry.score <= now.entries[9].score) {
        // Better entries came in meanwhile: this one drops out.
        saved = now;
        return true;
    }
    HighScoreEntry& place = now.entries[insert_high_score_into(now, entry.score, entry.level)];
    std::memcpy(place.name, entry.name, strnlen(entry.name, name_size - 1));
    place.name[strnlen(entry.name, name_size - 1)] = '\0';
    if (!replace(files, now, error)) return false;
    saved = now;
    return true;
}
