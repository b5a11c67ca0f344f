// Path text rules of the sandbox. "/" is the only separator; names are bytes.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::fs {

using Components = std::vector<std::string>;

// The names of `text` between separators, with empty names and "." dropped and
// ".." kept as it stands.
Components split_components(std::string_view text);

// "/" followed by the names joined with "/"; "/" for none.
std::string join_absolute(const Components& names);

// ".." applied to the names before it, textually (never above "/"); the result
// holds no "..".
Components fold_dot_dot(const Components& names);

// The canonical form of an absolute path: ".." folded textually first, then
// every link resolved by the system. The errno of the failure otherwise.
[[nodiscard]] std::expected<std::string, int> canonicalize(const Components& names);

// True when `path` equals `root` or lies below it, comparing name by name.
bool is_within(std::string_view root, std::string_view path);

// The folder part and the last name of an absolute path ("/a/b" -> "/a", "b").
std::string parent_of(std::string_view path);
std::string_view file_name_of(std::string_view path);

// `folder` + "/" + `name`, without doubling the separator after "/".
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quellorn::fs
