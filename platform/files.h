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

enum class FileRead { read, missing, failed };

struct FileContents {
    FileRead result = FileRead::failed;
    std::string bytes;   // at most the limit
    std::string error;   // why it failed
};

// Reads at most `limit` bytes of a regular file. `missing` only when there
// is no file (nor a symlink's final target); any other problem (a FIFO, a
// device, a folder, no permission, a loop of links) is `failed`, with the
// reason.
FileContents read_regular_file(const std::string& path, size_t limit);

// The file a save into `path` replaces: the path itself or, for a symlink,
// the final target of its chain. Empty, with the reason, on a loop of
// links or a link that cannot be read.
std::string save_target(const std::string& path, std::string& error);
// The folder part of a path ("." when it has none).
std::string folder_of(const std::string& path);

// The lock of a folder, held while the object lives; none (held() false)
// when the folder cannot be opened or locked.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const;

private:
    std::unique_ptr<tovlak::FolderLock> lock_;
};

// The steps of replace_file, for tests that make one fail or stop there.
enum class ReplaceStep { create_temporary, write, flush, close, rename, flush_directory };
using ReplaceHook = bool (*)(ReplaceStep step);

// Writes `bytes` to `temporary` beside `target` (the real file, see
// save_target) and renames it over `target`, under the folder's lock the
// caller holds. False, with the reason, the old file untouched and no
// temporary file left, when a step fails; a hook returning false makes
// that step fail.
bool replace_file(const std::string& target, const std::string& temporary, std::string_view bytes,
                  std::string& error, ReplaceHook hook = nullptr);
