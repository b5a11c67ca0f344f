/*
 * Decides whether a typed folder path is usable by trying it out: the path is trimmed, looked up,
 * opened for listing, and then probed by creating a file through the opened descriptor. Each step
 * relies on the one before, and the first failure becomes the answer. On success the answer pairs
 * the canonical path with the last name the user typed, both made valid UTF-8.
 */
#include "fs/folder_validation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "fs/temp_names.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {
namespace {

constexpr int kProbeAttempts = 8;

// Creates and removes a probe file; false when the folder takes no new file.
bool can_write_in(int dir_fd) {
    std::string name(kWriteProbeName);
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        // A taken name says nothing about whether the folder is writable, so later attempts add a
        // random suffix. An error other than EEXIST ends the search at once.
        if (attempt > 0) name = std::string(kWriteProbeName) + "." + random_hex();
        util::UniqueFd probe(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (probe) {
            probe.reset();
            (void)::unlinkat(dir_fd, name.c_str(), 0);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::string last_name_as_typed(std::string_view path) {
    Components names = split_components(path);
    if (names.empty() || names.back() == "..") return {};
    return names.back();
}

}  // namespace

FolderValidation validate_folder(std::string_view path) {
    const std::string trimmed(util::trim(path));
    if (trimmed.empty()) return FolderValidation::failure(FolderErrorCode::Empty, "path is empty");
    struct stat st {};
    // c_str() ends at the first NUL, so without this test stat would look at a shorter path than
    // the one given.
    if (trimmed.find('\0') != std::string::npos || ::stat(trimmed.c_str(), &st) != 0)
        return FolderValidation::failure(FolderErrorCode::DoesNotExist, "path does not exist");
    if (::stat(trimmed.c_str(), &st) != 0)
        return FolderValidation::failure(FolderErrorCode::NotReadable, "cannot read metadata: " + os_error_text(errno));
    if (!S_ISDIR(st.st_mode))
        return FolderValidation::failure(FolderErrorCode::NotADirectory, "path is a file, not a directory");
    util::UniqueFd dir(::open(trimmed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return FolderValidation::failure(FolderErrorCode::NotReadable, "directory is not readable");
    if (!can_write_in(dir.get()))
        return FolderValidation::failure(FolderErrorCode::NotWritable, "directory is not writable");

    std::string canonical = trimmed;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(trimmed.c_str(), nullptr), &std::free);
    // When realpath fails, the trimmed path stands in.
    if (real) canonical = real.get();
    // For a link "/home/notes" to "/data/n", the path is "/data/n" and the name stays "notes".
    return FolderValidation::success(util::utf8_lossy(canonical), util::utf8_lossy(last_name_as_typed(trimmed)));
}

}  // namespace quellorn::fs
