/*
 * Puts a new version of a small file in place, with a folder lock that a caller can hold around
 * the save. The save runs as a chain of steps, each asking the optional hook before it touches the
 * disk, and the first step to fail stops those after it. Its name goes to a single clean-up point
 * that removes the temporary file, while errno carries the reason into the message.
 */
#include "host/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/regular_file.h"

namespace tovlak {

namespace {

// A single write may take only part of the bytes, so the loop goes on from where it stopped: of
// 10000 bytes, a first write of 4096 leaves 5904. Zero bytes succeed at once.
bool write_all(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write of nothing sets no errno, so one is supplied for the caller's message.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int r;
    // The call waits until the other holder lets go; a signal may interrupt that wait, which is
    // then begun again.
    do r = ::flock(fd_, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderLock::~FolderLock() {
    // Closing the descriptor also gives up the lock.
    if (fd_ >= 0) ::close(fd_);
}

bool replace_file(const std::string& target, const std::string& temporary, std::string_view bytes,
                  std::string& error, ReplaceHook hook) {
    auto allowed = [hook](ReplaceStep step) { return hook == nullptr || hook(step); };
    // A step a hook made fail has no errno of its own.
    auto fail = [&error](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno ? errno : EIO);
        return false;
    };

    struct stat old_file;
    // lstat looks at the name itself, so a symbolic link is refused rather than followed.
    const bool old_exists = ::lstat(target.c_str(), &old_file) == 0;
    if (old_exists && !S_ISREG(old_file.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // When there is no old file, lstat leaves its own error behind, which a step failed by the
    // hook would otherwise report.
    errno = 0;
    if (!allowed(ReplaceStep::create_temporary)) return fail("cannot create the temporary file");
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot create the temporary file");
    // Permissions come only from the regular file being replaced.
    if (old_exists) ::fchmod(fd, old_file.st_mode & 07777);

    errno = 0;
    const char* failed_step = nullptr;
    if (!(allowed(ReplaceStep::write) && write_all(fd, bytes.data(), bytes.size()))) failed_step = "cannot write";
    else if (!(allowed(ReplaceStep::flush) && ::fsync(fd) == 0)) failed_step = "cannot flush";
    else if (!allowed(ReplaceStep::close)) failed_step = "cannot close";
    // The descriptor is closed whichever step failed, and before the rename; an earlier failure
    // keeps its name.
    if (::close(fd) != 0 && !failed_step) failed_step = "cannot close";
    if (!failed_step && !(allowed(ReplaceStep::rename) && std::rename(temporary.c_str(), target.c_str()) == 0))
        failed_step = "cannot rename";
    if (failed_step) {
        // The unlink may change errno, and the message needs the failed step's.
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return fail(failed_step);
    }

    // The rename has happened; a failure to flush the folder only weakens
    // durability, so it does not make the save fail.
    if (allowed(ReplaceStep::flush_directory)) {
        int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

}  // namespace tovlak
