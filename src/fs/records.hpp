// The records the file commands answer with, in their JSON member order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::fs {

enum class EntryKind { File, Dir, Symlink };
constexpr auto json_variants(json::Tag<EntryKind>) {
    return json::variants<EntryKind>(
        {{"file", EntryKind::File}, {"dir", EntryKind::Dir}, {"symlink", EntryKind::Symlink}});
}

// One entry of a folder listing. `kind` comes from the entry itself (links not
// followed); sockets, pipes and devices list as "file".
struct DirEntry {
    std::string name;  // UTF-8, ill-formed bytes replaced
    std::string path;  // the listed folder's resolved path, "/", the name
    EntryKind kind = EntryKind::File;
    std::optional<std::uint64_t> size;  // files only
    std::optional<std::int64_t> mtime;  // whole seconds; none before 1970
};
void write_json(std::string& out, const DirEntry& entry);

struct ReadDirOpts {
    bool include_hidden = false;
};
inline auto json_record(json::Tag<ReadDirOpts>) {
    using T = ReadDirOpts;
    return json::record("ReadDirOpts", json::defaulted("include_hidden", &T::include_hidden));
}

// One file of a directory snapshot.
struct SnapshotEntry {
    std::string path;  // relative, "/"-separated
    std::optional<std::string> content;
    std::uint64_t size = 0;
    bool truncated = false;
};
void write_json(std::string& out, const SnapshotEntry& entry);

struct DirectorySnapshot {
    std::vector<SnapshotEntry> entries;
};
void write_json(std::string& out, const DirectorySnapshot& snapshot);

enum class FsChangeKind { Create, Modify, Remove, Rename, Other };
constexpr auto json_variants(json::Tag<FsChangeKind>) {
    return json::variants<FsChangeKind>({{"create", FsChangeKind::Create},
                                         {"modify", FsChangeKind::Modify},
                                         {"remove", FsChangeKind::Remove},
                                         {"rename", FsChangeKind::Rename},
                                         {"other", FsChangeKind::Other}});
}

// The payload of "fs:change".
struct FsChangeEvent {
    std::string handle;
    std::string path;  // UTF-8, ill-formed bytes replaced
    FsChangeKind kind = FsChangeKind::Other;
    friend bool operator==(const FsChangeEvent&, const FsChangeEvent&) = default;
};
void write_json(std::string& out, const FsChangeEvent& event);

enum class FolderErrorCode { Empty, DoesNotExist, NotADirectory, NotReadable, NotWritable };
constexpr auto json_variants(json::Tag<FolderErrorCode>) {
    return json::variants<FolderErrorCode>({{"empty", FolderErrorCode::Empty},
                                            {"does_not_exist", FolderErrorCode::DoesNotExist},
                                            {"not_a_directory", FolderErrorCode::NotADirectory},
                                            {"not_readable", FolderErrorCode::NotReadable},
                                            {"not_writable", FolderErrorCode::NotWritable}});
}

// The answer of folder validation: ok with the folder's canonical path and last
// name, or an error code with its reason.
struct FolderValidation {
    bool ok = false;
    std::string canonical_path;  // ok
    std::string basename;        // ok
    FolderErrorCode code = FolderErrorCode::Empty;  // error
    std::string message;                            // error

    static FolderValidation success(std::string canonical_path, std::string basename);
    static FolderValidation failure(FolderErrorCode code, std::string message);
};
void write_json(std::string& out, const FolderValidation& validation);

}  // namespace quellorn::fs
