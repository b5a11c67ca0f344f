// Temporary folders and whole-file reads and writes for tests that work on real files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace quellorn::testing {

// A fresh folder named "<prefix>-XXXXXX", removed with everything in it. Its path is
// canonical, so tests can compare resolved paths with it directly.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "quellorn-test",
                     const std::string& base = std::filesystem::temp_directory_path().string()) {
        std::string pattern = base + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a temporary folder %s (prefix first, then the folder to make it in)\n",
                         pattern.c_str());
            std::abort();
        }
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~TempDir() {
        namespace stdfs = std::filesystem;
        std::error_code ignored;
        // Folders a test made unreadable must not survive it.
        for (auto it = stdfs::recursive_directory_iterator(path_, stdfs::directory_options::skip_permission_denied, ignored);
             it != stdfs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
        }
        stdfs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes `bytes` as the whole file, making its folders first.
inline void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool exists_no_follow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace quellorn::testing
