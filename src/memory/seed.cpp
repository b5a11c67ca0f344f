#include "memory/seed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/beneath.hpp"
#include "fs/file_writing.hpp"
#include "json/writer.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::memory {

namespace {

MemoryInitError io_error(std::string text) { return {MemoryInitError::Kind::Io, std::move(text)}; }
MemoryInitError errno_error(int err) {
    return io_error(err == 0 ? "failed to write whole buffer" : std::strerror(err));
}

// Writes a seed unless something already has its name; a link there counts as
// something and is not followed.
std::expected<void, MemoryInitError> seed_file(int folder_fd, const std::string& name, std::string_view bytes) {
    // Seeds are ordinary project files, readable like the rest of the hive folder.
    if (auto written = fs::write_new_file_at(folder_fd, name, bytes, 0644); !written)
        return std::unexpected(errno_error(written.error()));
    return {};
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
    const std::string root(hive_path);
    struct stat info {};
    if (root.find('\0') != std::string::npos || ::stat(root.c_str(), &info) != 0)
        return std::unexpected(MemoryInitError{MemoryInitError::Kind::HiveRootMissing, root});
    // The hive folder as named; below it nothing is followed: a ".quellorn" or
    // "memories" that is a link, wherever it points, stops the seeding.
    util::UniqueFd hive(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!hive) return std::unexpected(errno_error(errno));
    auto folder = fs::make_folders_beneath(hive.get(), kMemoryFolder, 0755);
    if (!folder) return std::unexpected(errno_error(folder.error()));
    if (auto seeded = seed_file(folder->get(), "MEMORY.md", kMemoryIndexSeed); !seeded) return seeded;
    return seed_file(folder->get(), "config.json", memory_config_text(hive_id));
}

}  // namespace quellorn::memory
