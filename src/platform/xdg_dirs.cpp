#include "platform/xdg_dirs.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quellorn::platform {
namespace {

constexpr const char* kFolderName = "quellorn";

// Creates every missing folder of `dir`; the last one gets mode 0700 because it
// holds the user's data. When it exists already open to others (made by an earlier
// version, or by hand under a wide umask), those rights are taken away; a folder
// that cannot be changed is still used, with a warning.
std::expected<void, std::string> make_private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return std::unexpected("cannot create " + dir.parent_path().string() + ": " + ec.message());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("cannot create " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected(dir.string() + " is not a folder");
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), st.st_mode & 07700) != 0)
        std::fprintf(stderr, "cannot make %s private to its owner: %s\n", dir.c_str(), std::strerror(errno));
    return {};
}

std::expected<std::filesystem::path, std::string> app_dir(const char* variable, const char* fallback_under_home) {
    auto base = xdg_base_dir(variable, fallback_under_home);
    if (!base) return base;
    auto dir = *base / kFolderName;
    if (auto made = make_private_dir(dir); !made) return std::unexpected(made.error());
    return dir;
}

}  // namespace

std::expected<std::filesystem::path, std::string> home_dir() {
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') return std::filesystem::path(h);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::filesystem::path(found->pw_dir);
    return std::unexpected(std::string("home folder unknown"));
}

// An XDG variable counts only when it holds an absolute path.
std::expected<std::filesystem::path, std::string> xdg_base_dir(const char* variable, const char* fallback_under_home) {
    if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/') return std::filesystem::path(v);
    auto home = home_dir();
    if (!home) return std::unexpected(home.error());
    return *home / fallback_under_home;
}

std::expected<std::filesystem::path, std::string> app_data_dir() { return app_dir("XDG_DATA_HOME", ".local/share"); }
std::expected<std::filesystem::path, std::string> app_config_dir() { return app_dir("XDG_CONFIG_HOME", ".config"); }
std::expected<std::filesystem::path, std::string> app_cache_dir() { return app_dir("XDG_CACHE_HOME", ".cache"); }

}  // namespace quellorn::platform
