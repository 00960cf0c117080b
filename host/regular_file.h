#pragma once
// Reading the small files the program keeps (scores, settings) so that no
// file type can hang it or flood it: opened without blocking, accepted only
// when it is a regular file, read up to a limit.

#include <cstddef>
#include <string>

namespace tovlak {

enum class FileRead { read, missing, failed };

struct FileContents {
    FileRead result = FileRead::failed;
    std::string bytes;   // at most the limit
    std::string error;   // why it failed
};

// Reads at most `limit` bytes of the file. `missing` only when the file
// (or the final target of a symlink) does not exist; every other problem,
// a FIFO, a device, a directory, no permission, a loop of links, a path
// too long, is `failed` with a reason.
FileContents read_regular_file(const std::string& path, size_t limit);

// The file a save into `path` must replace: the path itself, or, when it is
// a symlink, the final target of its chain (relative targets taken from the
// link's own folder), existing or not. Empty, with the reason, on a loop of
// links or a link that cannot be read.
std::string save_target(const std::string& path, std::string& error);

// The folder part of a path ("." when it has none).
std::string folder_of(const std::string& path);

}  // namespace tovlak
