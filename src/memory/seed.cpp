#include "memory/seed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "json/writer.hpp"

namespace quellorn::memory {

namespace {

namespace fs = std::filesystem;

MemoryInitError io_error(std::string text) { return {MemoryInitError::Kind::Io, std::move(text)}; }
MemoryInitError errno_error() { return io_error(std::strerror(errno)); }

// Removes the temporary file unless the rename consumed it; closes its descriptor.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        close();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    int close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void keep() { path_.clear(); }

private:
    std::string path_;
    int fd_;
};

std::expected<void, MemoryInitError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_error());
        }
        if (n == 0) return std::unexpected(io_error("failed to write whole buffer"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, MemoryInitError> write_file_atomically(const fs::path& target, std::string_view bytes) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error());
    TemporaryFile temporary(pattern, fd);
    // Seeds are ordinary project files, readable like the rest of the hive folder.
    if (::fchmod(temporary.fd(), 0644) != 0) return std::unexpected(errno_error());
    if (auto written = write_all(temporary.fd(), bytes); !written) return written;
    if (::fsync(temporary.fd()) != 0) return std::unexpected(errno_error());
    if (temporary.close() != 0) return std::unexpected(errno_error());
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) return std::unexpected(errno_error());
    temporary.keep();
    return {};
}

bool has_metadata(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string MemoryInitError::display() const {
    switch (kind) {
        case Kind::HiveRootMissing: return "hive root does not exist: " + text;
        case Kind::Io: break;
    }
    return "io error: " + text;
}

std::string memory_config_text(std::string_view hive_id) {
    std::string out;
    json::ObjectWriter(out, json::Layout::indented())
        .field("hive_id", hive_id)
        .field("schema_version", std::int64_t{1})
        .end();
    return out;
}

std::expected<void, MemoryInitError> init_memory_folder(std::string_view hive_path, std::string_view hive_id) {
    const fs::path root(hive_path);
    if (!has_metadata(root))
        return std::unexpected(MemoryInitError{MemoryInitError::Kind::HiveRootMissing, std::string(hive_path)});

    const fs::path folder = root / ".quellorn" / "memories";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(io_error(ec.message()));

    if (const fs::path index = folder / "MEMORY.md"; !has_metadata(index)) {
        if (auto written = write_file_atomically(index, kMemoryIndexSeed); !written) return written;
    }
    if (const fs::path config = folder / "config.json"; !has_metadata(config)) {
        if (auto written = write_file_atomically(config, memory_config_text(hive_id)); !written) return written;
    }
    return {};
}

}  // namespace quellorn::memory
