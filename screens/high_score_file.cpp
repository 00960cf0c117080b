#include "screens/high_score_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool step_allowed(ScoreSaveStep step) { return score_save_step_hook == nullptr || score_save_step_hook(step); }

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The rename has happened; a failure to flush the directory only weakens
// durability, so it does not make the save fail.
void flush_directory(const std::string& directory) {
    if (!step_allowed(ScoreSaveStep::flush_directory)) return;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
        size_t at = static_cast<size_t>(i) * score_record_size;
        if (at + 40 <= size) {
            std::memcpy(e.name, bytes + at, name_size);
            // A damaged name: never longer than 39 characters.
            if (std::memchr(e.name, 0, name_size) == nullptr) e.name[name_size - 1] = '\0';
        }
        if (at + 44 <= size) e.score = static_cast<int32_t>(get_le(bytes + at + 40, 4));
        if (at + 46 <= size) e.level = static_cast<int16_t>(get_le(bytes + at + 44, 2));
    }
}

bool read_high_score_file(const char* path, HighScoreTable& table, int records) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t bytes[score_file_size];
    size_t wanted = static_cast<size_t>(records) * score_record_size;
    if (wanted > score_file_size) wanted = score_file_size;
    size_t got = std::fread(bytes, 1, wanted, f);
    std::fclose(f);
    decode_high_scores(bytes, got, table, records);
    return true;
}

bool write_high_score_file(const char* path, const HighScoreTable& table) {
    uint8_t bytes[score_file_size];
    encode_high_scores(table, bytes);

    const std::string target = path;
    const std::string temporary = target + ".tmp" + std::to_string(::getpid());
    if (!step_allowed(ScoreSaveStep::create_temporary)) return false;
    ::unlink(temporary.c_str());  // left by an earlier run that was killed mid-save
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;

    // The new file keeps the permissions the player gave the old one.
    struct stat old_file;
    if (::stat(path, &old_file) == 0) ::fchmod(fd, old_file.st_mode & 07777);

    bool ok = step_allowed(ScoreSaveStep::write) && write_all(fd, bytes, sizeof bytes);
    ok = ok && step_allowed(ScoreSaveStep::flush) && ::fsync(fd) == 0;
    ok = ok && step_allowed(ScoreSaveStep::close);
    if (::close(fd) != 0) ok = false;
    ok = ok && step_allowed(ScoreSaveStep::rename) && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    flush_directory(directory_of(target));
    return true;
}
