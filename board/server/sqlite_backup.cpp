/*
 * Copies a live SQLite database to another file and returns the copy's size in bytes. The copy is
 * built beside the target under a ".partial" name, closed, synced and only then renamed, so the
 * target's name holds either what it held before or a whole copy. Failures throw StorageError.
 */
#include "board/server/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "board/server/storage.h"

namespace board {

namespace {

// Closes its database however the copy ends.
struct Database {
    // Null when SQLite could not even allocate a handle; closing null does nothing.
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
    std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

void sync_file(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        if (fd >= 0) close(fd);
        throw StorageError("cannot sync " + path);
    }
    close(fd);
}

}  // namespace

int64_t backup_sqlite(const std::string& from, const std::string& to) {
    struct stat board_file {
    }, target{};
    // Compares device and inode, not names, so a link to the board's file is caught too. A target
    // that does not exist yet passes.
    if (stat(from.c_str(), &board_file) == 0 && stat(to.c_str(), &target) == 0 && board_file.st_dev == target.st_dev &&
        board_file.st_ino == target.st_ino)
        throw StorageError(to + " is the board's own database: give the copy another file");
    Database source, copy;
    // Never made: a board that is not there is no board to copy.
    if (sqlite3_open_v2(from.c_str(), &source.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        throw StorageError("cannot open the SQLite database " + from + ": " + source.error());
    sqlite3_busy_timeout(source.db, 10000);
    const std::string partial = to + ".partial";
    // A leftover from an interrupted copy would be opened as it is, with its old mode.
    std::remove(partial.c_str());
    // Makes the new file readable by this user only. The mask belongs to the whole process, so it
    // is put back right after the open.
    const mode_t old_mask = umask(077);
    const int opened = sqlite3_open_v2(partial.c_str(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    umask(old_mask);
    if (opened != SQLITE_OK) throw StorageError("cannot make " + partial + ": " + copy.error());

    sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
    if (!backup) throw StorageError("cannot copy " + from + ": " + copy.error());
    int rc = SQLITE_OK;
    // Every page in one step, so in one snapshot; a writer that holds the
    // database at the moment is waited for.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // -1 asks for all remaining pages, so success is SQLITE_DONE and not SQLITE_OK.
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Needed after a failure too: SQLite refuses to close a database with an unfinished backup.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const std::string why = sqlite3_errstr(rc);
        std::remove(partial.c_str());
        throw StorageError("cannot copy " + from + ": " + why);
    }
    sqlite3_close(copy.db);
    // Keeps the destructor from closing it a second time.
    copy.db = nullptr;
    // Before the rename, or a crash could leave the final name on a file whose pages never reached
    // the disk.
    sync_file(partial, O_RDONLY);
    if (std::rename(partial.c_str(), to.c_str()) != 0) {
        std::remove(partial.c_str());
        throw StorageError("cannot write " + to);
    }
    const size_t slash = to.rfind('/');
    // The rename itself lasts only once the folder is synced: "/var/b.sqlite" syncs "/var", a bare
    // name syncs ".".
    sync_file(slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash), O_RDONLY | O_DIRECTORY);
    struct stat st {};
    stat(to.c_str(), &st);
    return static_cast<int64_t>(st.st_size);
}

}  // namespace board
