/*
 * Finds the user's cache folder and makes sure a private folder for crash records exists beneath
 * it. prepare_crash_folder asks cache_base for an absolute starting point, creates that path with
 * its parents, then hands the two levels below it to make_private_dir, parent before child. The
 * first step that fails ends the call with a message for the caller.
 */
#include "platform/error_reporting/crash_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quellorn::platform::error_reporting {
namespace {

std::expected<std::filesystem::path, std::string> cache_base() {
    // An XDG variable counts only when it holds an absolute path.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        return std::filesystem::path(cache);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".cache";
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size, and 16384 bytes are used then. The strings
    // in entry point into this buffer, so it must live as long as they are read.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::filesystem::path(found->pw_dir) / ".cache";
    return std::unexpected(std::string("home folder unknown"));
}

std::expected<void, std::string> make_private_dir(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("cannot create " + dir.string() + ": " + std::strerror(errno));
    // EEXIST also comes back when something other than a folder has the name, so the type is
    // checked before success is reported.
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::unexpected(dir.string() + " is not a folder");
    return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> prepare_crash_folder() {
    auto base = cache_base();
    if (!base) return std::unexpected(base.error());
    std::error_code ec;
    std::filesystem::create_directories(*base, ec);
    if (ec) return std::unexpected("cannot create " + base->string() + ": " + ec.message());
    const auto app = *base / "quellorn";
    if (auto made = make_private_dir(app); !made) return std::unexpected(made.error());
    const auto crash = app / "crash";
    if (auto made = make_private_dir(crash); !made) return std::unexpected(made.error());
    return crash;
}

}  // namespace quellorn::platform::error_reporting
