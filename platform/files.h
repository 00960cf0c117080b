#pragma once
// File access for the game's own small file, the score file, as the game
// had it from DOS: read in binary, written whole. A rewrite never tears a
// file, and two copies of the game take turns: the work is done by the
// hosts' shared file parts (host/regular_file.h, host/file_replace.h),
// whose rules these follow.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tovlak {
class FolderLock;
}  // namespace tovlak

// What a read found: the file's bytes; no file at all (nor a symlink's
// final target); or a file that cannot be used (a FIFO, a device, a
// folder, no permission, a loop of links).
enum class FileRead { read, missing, failed };
// Reads at most `limit` bytes of the file into `bytes`; on `failed` the
// reason is in `error`.
FileRead read_file_bytes(const std::string& path, size_t limit, std::string& bytes, std::string& error);

// The file a save into `path` replaces: the path itself or, for a symlink,
// the final target of its chain. Empty, with the reason, on a loop of
// links or a link that cannot be read.
std::string save_target(const std::string& path, std::string& error);
// The folder part of a path ("." when it has none).
std::string folder_of(const std::string& path);

// Holds the lock of a folder while it lives, so that the saves of two
// copies of the game take turns; without a lock when the folder cannot be
// opened or locked.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();

private:
    std::unique_ptr<tovlak::FolderLock> lock_;
};

// The steps of replace_file, for tests that make one fail or stop there.
enum class ReplaceStep { create_temporary, write, flush, close, rename, flush_directory };
// Writes `bytes` to `temporary` beside `target` (the real file, see
// save_target) and renames it over `target`, under the folder's lock the
// caller holds. False, with the reason, the old file untouched and no
// temporary file left, when a step fails; a hook returning false makes
// that step fail.
bool replace_file(const std::string& target, const std::string& temporary, std::string_view bytes,
                  std::string& error, bool (*hook)(ReplaceStep step) = nullptr);
