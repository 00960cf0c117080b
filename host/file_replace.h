#pragma once
// Replacing a small file so that a crash at any moment leaves the old file
// or the new one, and two copies of the program never interleave: the save
// holds a lock on the file's folder, writes one temporary file of a fixed
// name beside the target, flushes it and renames it over the target.

#include <string>
#include <string_view>

namespace tovlak {

// An advisory lock on a folder, held while the object lives. The kernel
// drops it when the process dies, so a killed copy never blocks the next.
// A folder that cannot be opened or locked gives no lock (held() false);
// the save then goes ahead alone.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The steps of replace_file, for tests that make one fail or stop there.
enum class ReplaceStep { create_temporary, write, flush, close, rename, flush_directory };
using ReplaceHook = bool (*)(ReplaceStep step);

// Writes `bytes` to `temporary` and renames it over `target`. The caller
// holds the folder's lock, so a temporary file of that name is a leftover
// of a killed save and is removed first; the new one is created
// exclusively and never through a link. `target` must be the real file (see
// save_target), a regular file or none: anything else is refused. The new
// file takes the old one's permissions. False, with the reason, the old
// file untouched and no temporary file left, when a step fails; a hook
// returning false makes that step fail.
bool replace_file(const std::string& target, const std::string& temporary, std::string_view bytes,
                  std::string& error, ReplaceHook hook = nullptr);

}  // namespace tovlak
