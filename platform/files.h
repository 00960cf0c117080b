#pragma once
// File access for the game's own small file, the score file, as the game
// had it from DOS: read in binary, written whole. A rewrite never tears a
// file, and two copies of the game take turns: the work is done by the
// toolbox's file parts (toolbox/regular_file.h, toolbox/file_replace.h),
// whose rules these follow.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// How long a save waits while another copy of the game holds the file, and
// what else ends the wait (asked every few milliseconds: the break).
struct SaveWait {
    int64_t most_ms = 3000;
    std::function<bool()> give_up;
};

// The steps of a save, for tests that make one fail or stop there.
enum class ReplaceStep { create_temporary, write, flush, close, rename, flush_directory };

enum class SaveResult { saved, unchanged, timed_out, given_up, failed };

// What a save writes: called under the file's lock with its first bytes
// (up to the read limit), or with null when there is no file; returns the
// bytes to write, or nothing to leave the file as it is. It may be called
// more than once and answers from its arguments each time.
using FileUpdate = std::function<std::optional<std::string>(const std::string* now)>;

// Saves into `target` (the real file, see save_target) as the hosts' save
// does: under the lock of the file itself, through a temporary file of
// `target` and `suffix` renamed over it, a new file linked in place whole;
// a file this user may not write, or no regular file, is left as it is.
// The reason of a failure is in `error`; a hook returning false makes that
// step fail.
SaveResult save_file(const std::string& target, std::string_view suffix, size_t read_limit, const FileUpdate& update,
                     const SaveWait& wait, std::string& error, bool (*hook)(ReplaceStep step) = nullptr);
