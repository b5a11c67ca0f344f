// Another process that holds an exclusive SQLite lock on a database file until
// it is told to let go. SQLite's file locks belong to a process, so only a real
// second process shows what the program meets when another copy uses its file.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quellorn::testing {

class LockHolder {
public:
    // Creates the file (rollback journal, one table) when missing and holds BEGIN EXCLUSIVE on it.
    explicit LockHolder(const std::filesystem::path& db_path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            int rc = sqlite3_open(db_path.c_str(), &db);
            rc |= sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS held (x INTEGER); BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
            char byte = rc == SQLITE_OK ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            byte = 'r';
            (void)!::write(ready[1], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        ready_fd_ = ready[0];
        release_fd_ = release[1];
        char byte = 0;
        ok_ = ::read(ready_fd_, &byte, 1) == 1 && byte == 'y';
    }

    ~LockHolder() {
        release();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(ready_fd_);
    }

    bool holding() const { return ok_; }

    // Lets go of the lock and waits until the other process has.
    void release() {
        if (release_fd_ < 0) return;
        char byte = 'x';
        (void)!::write(release_fd_, &byte, 1);
        ::close(release_fd_);
        release_fd_ = -1;
        (void)!::read(ready_fd_, &byte, 1);
    }

private:
    pid_t pid_ = -1;
    int ready_fd_ = -1;
    int release_fd_ = -1;
    bool ok_ = false;
};

}  // namespace quellorn::testing
