#include "toolbox/file_replace.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolbox/regular_file.h"

namespace tovlak {

namespace {

bool write_all(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Closes the descriptor when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SaveOutcome failure(const std::string& why) { return {SaveResult::failed, why}; }

// A step a hook made fail has no errno of its own.
SaveOutcome failure(const char* what, int error) {
    return failure(std::string(what) + ": " + std::strerror(error ? error : EIO));
}

// Takes an exclusive lock on fd, waiting at most until the deadline and
// asking give_up in between. `saved` stands for the lock held.
SaveResult lock(int fd, const LockWait& wait, int64_t deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return SaveResult::saved;
        if (errno != EWOULDBLOCK && errno != EINTR) return SaveResult::failed;
        if (wait.give_up && wait.give_up()) return SaveResult::given_up;
        if (now_ms() >= deadline) return SaveResult::timed_out;
        // A signal cuts the nap short, and the next look sees the break.
        timespec nap{0, 5 * 1000 * 1000};
        ::nanosleep(&nap, nullptr);
    }
}

SaveOutcome not_locked(SaveResult result, const std::string& what) {
    if (result == SaveResult::failed) return failure(what.c_str(), errno);
    return {result, {}};
}

void flush_folder(const std::string& target) {
    int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Writes, flushes and closes a new file, asking the hook before each step;
// the step that failed, or null.
const char* write_new(int fd, std::string_view bytes, ReplaceHook hook) {
    auto allowed = [hook](ReplaceStep step) { return hook == nullptr || hook(step); };
    errno = 0;
    if (!(allowed(ReplaceStep::write) && write_all(fd, bytes.data(), bytes.size()))) return "cannot write";
    if (!(allowed(ReplaceStep::flush) && ::fsync(fd) == 0)) return "cannot flush";
    if (!allowed(ReplaceStep::close)) return "cannot close";
    return nullptr;
}

// Writes the temporary file and renames it over the target. The caller
// holds the target's lock, so a file at the temporary name is a leftover of
// a killed save: removed, never followed.
SaveOutcome replace(const std::string& target, const std::string& temporary, std::string_view bytes, mode_t mode,
                    ReplaceHook hook) {
    auto allowed = [hook](ReplaceStep step) { return hook == nullptr || hook(step); };
    errno = 0;
    if (!allowed(ReplaceStep::create_temporary)) return failure("cannot create the temporary file", errno);
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failure("cannot create the temporary file", errno);
    // Permissions come only from the regular file being replaced.
    ::fchmod(fd, mode & 07777);
    const char* failed_step = write_new(fd, bytes, hook);
    if (::close(fd) != 0 && !failed_step) failed_step = "cannot close";
    if (!failed_step && !(allowed(ReplaceStep::rename) && std::rename(temporary.c_str(), target.c_str()) == 0))
        failed_step = "cannot rename";
    if (failed_step) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return failure(failed_step, saved);
    }
    // The rename has happened; a failure to flush the folder only weakens
    // durability, so it does not make the save fail.
    if (allowed(ReplaceStep::flush_directory)) flush_folder(target);
    return {SaveResult::saved, {}};
}

enum class Created { yes, exists, failed };

// Puts a new file at target unless one is there by then: a nameless file
// in the folder, linked in place once it is whole.
Created create_unnamed(const std::string& target, std::string_view bytes, ReplaceHook hook, SaveOutcome& outcome,
                       bool& unsupported) {
    auto allowed = [hook](ReplaceStep step) { return hook == nullptr || hook(step); };
    errno = 0;
    if (!allowed(ReplaceStep::create_temporary)) {
        outcome = failure("cannot create the file", errno);
        return Created::failed;
    }
    Descriptor fd(::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.fd < 0) {
        // File systems without nameless files say so in one of these ways.
        unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        outcome = failure(std::strerror(errno));
        return Created::failed;
    }
    if (const char* failed_step = write_new(fd.fd, bytes, hook)) {
        outcome = failure(failed_step, errno);
        return Created::failed;
    }
    if (!allowed(ReplaceStep::rename)) {
        outcome = failure("cannot link the file in place", errno);
        return Created::failed;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd.fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) return Created::exists;
        // Without /proc the descriptor cannot be named.
        unsupported = errno == ENOENT;
        outcome = failure(std::strerror(errno));
        return Created::failed;
    }
    if (allowed(ReplaceStep::flush_directory)) flush_folder(target);
    return Created::yes;
}

// Renames from over to unless a file is there by then (EEXIST), by the
// means the file system has.
int rename_unless_there(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return -1;
    // Neither here (a FAT stick): the folder's lock is all.
    return std::rename(from.c_str(), to.c_str());
}

// The same where the file system has no nameless files: a named file
// written under the lock of the folder, renamed in place only if no file
// is there by then.
Created create_named(const std::string& target, std::string_view suffix, std::string_view bytes,
                     const LockWait& wait, int64_t deadline, ReplaceHook hook, SaveOutcome& outcome) {
    auto allowed = [hook](ReplaceStep step) { return hook == nullptr || hook(step); };
    Descriptor folder(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        outcome = failure("cannot lock the folder to create the file", errno);
        return Created::failed;
    }
    if (SaveResult locked = lock(folder.fd, wait, deadline); locked != SaveResult::saved) {
        outcome = not_locked(locked, "cannot lock the folder to create the file");
        return Created::failed;
    }
    // Not the name the saves of an existing file use.
    const std::string temporary = temporary_name(target, std::string(suffix) + "~");
    errno = 0;
    if (!allowed(ReplaceStep::create_temporary)) {
        outcome = failure("cannot create the temporary file", errno);
        return Created::failed;
    }
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        outcome = failure("cannot create the temporary file", errno);
        return Created::failed;
    }
    const char* failed_step = write_new(fd, bytes, hook);
    if (::close(fd) != 0 && !failed_step) failed_step = "cannot close";
    Created created = Created::yes;
    if (!failed_step && !allowed(ReplaceStep::rename)) failed_step = "cannot rename";
    if (!failed_step && rename_unless_there(temporary, target) != 0) {
        if (errno == EEXIST) created = Created::exists;
        else failed_step = "cannot rename";
    }
    if (failed_step || created == Created::exists) {
        int saved = errno;
        ::unlink(temporary.c_str());
        if (failed_step) {
            outcome = failure(failed_step, saved);
            return Created::failed;
        }
        return created;
    }
    if (allowed(ReplaceStep::flush_directory)) flush_folder(target);
    return Created::yes;
}

}  // namespace

std::string temporary_name(const std::string& target, std::string_view suffix) {
    const size_t slash = target.rfind('/');
    const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name(target.data() + name_at, target.size() - name_at);
    if (name.size() + suffix.size() <= NAME_MAX) return target + std::string(suffix);
    // FNV-1a of the whole name.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char mark[18];
    std::snprintf(mark, sizeof mark, "~%016llx", static_cast<unsigned long long>(hash));
    const size_t keep = NAME_MAX - suffix.size() - (sizeof mark - 1);
    return target.substr(0, name_at) + std::string(name.substr(0, keep)) + mark + std::string(suffix);
}

SaveOutcome save_file(const std::string& target, std::string_view suffix, size_t read_limit,
                      const FileUpdate& update, const LockWait& wait, ReplaceHook hook) {
    if (target.empty()) return failure("no file name");
    const int64_t deadline = now_ms() + wait.most_ms;
    // Each round that finds another file than the one it locked follows a
    // save that came first; a bound keeps a file that never settles from
    // holding the program.
    for (int round = 0; round < 100; ++round) {
        struct stat old_file;
        if (::lstat(target.c_str(), &old_file) != 0) {
            if (errno != ENOENT) return failure(std::strerror(errno));
            const std::optional<std::string> bytes = update(nullptr);
            if (!bytes) return {SaveResult::unchanged, {}};
            SaveOutcome outcome;
            bool unsupported = false;
            Created created = create_unnamed(target, *bytes, hook, outcome, unsupported);
            if (created == Created::failed && unsupported)
                created = create_named(target, suffix, *bytes, wait, deadline, hook, outcome);
            if (created == Created::yes) return {SaveResult::saved, {}};
            if (created == Created::failed) return outcome;
            continue;  // another copy created it first: save into that one
        }
        if (!S_ISREG(old_file.st_mode)) return failure("not a regular file");
        Descriptor fd(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.fd < 0) {
            if (errno == ENOENT) continue;
            return failure(std::strerror(errno));
        }
        struct stat locked_file;
        if (::fstat(fd.fd, &locked_file) != 0) return failure(std::strerror(errno));
        if (!S_ISREG(locked_file.st_mode)) return failure("not a regular file");
        if (SaveResult locked = lock(fd.fd, wait, deadline); locked != SaveResult::saved)
            return not_locked(locked, "cannot lock the file");
        struct stat now_file;
        if (::lstat(target.c_str(), &now_file) != 0 || now_file.st_dev != locked_file.st_dev ||
            now_file.st_ino != locked_file.st_ino)
            continue;  // replaced while this copy waited for its lock
        FileContents now;
        read_up_to(fd.fd, read_limit, now);
        if (now.result != FileRead::read) return failure(now.error);
        const std::optional<std::string> bytes = update(&now.bytes);
        if (!bytes) return {SaveResult::unchanged, {}};
        // Renaming over a file needs no right to the file itself: the file's
        // own permissions must say it may be written.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return failure(std::strerror(errno));
        return replace(target, temporary_name(target, suffix), *bytes, locked_file.st_mode, hook);
    }
    return failure("the file kept changing while it was saved");
}

SaveOutcome save_file(const std::string& target, std::string_view suffix, std::string_view bytes,
                      const LockWait& wait, ReplaceHook hook) {
    const std::string whole(bytes);
    return save_file(target, suffix, 0, [&whole](const std::string*) { return std::optional<std::string>(whole); },
                     wait, hook);
}

bool new_or_regular(const std::string& path, std::string& error) {
    const std::string target = save_target(path, error);
    if (target.empty()) return false;
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
}

}  // namespace tovlak
