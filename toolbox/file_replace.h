#pragma once
// Saving a small file so that a crash at any moment leaves the old file or
// the new one, and two copies of the program never lose each other's
// change, in any folder the player may write.
//
// A save of an existing file holds a lock on the file itself (checked,
// once held, to be the file its name still gives: a save that came first
// has replaced it), reads it, writes a temporary file of a fixed name
// beside it, flushes it and renames it over the file. A missing file is
// created by linking a finished, nameless file in place, which fails when
// another copy has created it first; so a creation holds no lock, and a
// copy stopped in the middle of one blocks nobody. The wait for a lock is
// bounded, and a break ends it at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovlak {

// How long a save waits for another copy that holds the file, and what
// else ends the wait.
struct LockWait {
    int64_t most_ms = 3000;
    // Asked every few milliseconds while another copy holds the file; true
    // ends the wait at once (a break, Escape, the window closed).
    std::function<bool()> give_up;
};

// The steps of a save, for tests that make one fail or stop there.
enum class ReplaceStep { create_temporary, write, flush, close, rename, flush_directory };
using ReplaceHook = bool (*)(ReplaceStep step);

enum class SaveResult {
    saved,      // the file now holds the new bytes
    unchanged,  // the update asked for no change
    timed_out,  // another copy held the file longer than the wait allows
    given_up,   // the wait was ended by give_up
    failed,     // see the error
};

struct SaveOutcome {
    SaveResult result = SaveResult::failed;
    std::string error;
    bool done() const { return result == SaveResult::saved || result == SaveResult::unchanged; }
};

// What a save writes. Called with the file's first bytes as they are now
// (up to the read limit), under the lock, or with null when there is no
// file; returns the bytes to write, or nothing to leave the file as it is.
// It may be called more than once (when another copy creates the file
// first) and must answer from its arguments each time.
using FileUpdate = std::function<std::optional<std::string>(const std::string* now)>;

// Saves into `target`, which must be the real file (see save_target): a
// regular file or none; anything else is refused, and so is a file this
// user may not write. The temporary file is `target` with `suffix`, or a
// name of that form that fits when that is too long (temporary_name), and
// a leftover of that name (a killed save's) is replaced, never followed.
// The new file takes the old one's permissions. Whatever fails, the old
// file is as it was and no temporary file is left; a hook returning false
// makes that step fail.
SaveOutcome save_file(const std::string& target, std::string_view suffix, size_t read_limit,
                      const FileUpdate& update, const LockWait& wait = {}, ReplaceHook hook = nullptr);

// The same for a file that is written whole, whatever it held.
SaveOutcome save_file(const std::string& target, std::string_view suffix, std::string_view bytes,
                      const LockWait& wait = {}, ReplaceHook hook = nullptr);

// The temporary name beside `target` for `suffix`: target + suffix while
// that fits a file name; else the name is shortened and a hash of the whole
// name keeps it apart, so that every name has one temporary name of its
// own.
std::string temporary_name(const std::string& target, std::string_view suffix);

// Whether the path is free for a new file or holds a regular file (through
// symlinks): the check a file named on the command line passes before the
// run, so that no device, FIFO or folder is ever replaced. False with the
// reason otherwise.
bool new_or_regular(const std::string& path, std::string& error);

}  // namespace tovlak
