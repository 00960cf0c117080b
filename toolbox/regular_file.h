#pragma once
// Reading the files the program is handed or keeps (scores, settings, keys
// and replays) so that no file type can hang it or flood it: read up to a
// limit, and the small kept files only when they are regular files, opened
// without blocking.

#include <cstddef>
#include <string>

namespace tovlak {

enum class FileRead { read, missing, failed };

struct FileContents {
    FileRead result = FileRead::failed;
    std::string bytes;   // at most the limit
    std::string error;   // why it failed
    bool cut = false;    // read, but the file goes on beyond the limit
};

// Reads at most `limit` bytes of the file. `missing` only when the file
// (or the final target of a symlink) does not exist; every other problem,
// a FIFO, a device, a directory, no permission, a loop of links, a path
// too long, is `failed` with a reason.
FileContents read_regular_file(const std::string& path, size_t limit);

// Reads at most `limit` bytes of a file the player names on the command
// line: a regular file, or a pipe, a FIFO or a device that is read like one
// (`--keys /dev/stdin`). A folder is `failed`; a file longer than the limit
// is `read` with `cut` set and only its first `limit` bytes.
FileContents read_input_file(const std::string& path, size_t limit);

// Reads at most `limit` bytes from an open file, from where it stands; sets
// `cut` when there is more.
void read_up_to(int fd, size_t limit, FileContents& contents);

// The file a save into `path` must replace: the path itself, or, when it is
// a symlink, the final target of its chain (relative targets taken from the
// link's own folder), existing or not. Empty, with the reason, on a loop of
// links or a link that cannot be read.
std::string save_target(const std::string& path, std::string& error);

// The folder part of a path ("." when it has none).
std::string folder_of(const std::string& path);

}  // namespace tovlak
