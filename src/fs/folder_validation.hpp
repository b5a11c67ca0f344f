// Whether the program can work in a folder that is about to become a hive:
// it must exist, be a folder, be listable and writable. Not sandboxed, since
// the folder is no hive root yet; every outcome is an answer, never an error.
#pragma once

#include <string_view>

#include "fs/records.hpp"

namespace quellorn::fs {

inline constexpr std::string_view kWriteProbeName = ".quellorn-write-probe";

// The checks in order, stopping at the first that fails. The write probe is
// created exclusively and only what was created is removed again: a user's
// file of the probe's name is never touched.
FolderValidation validate_folder(std::string_view path);

}  // namespace quellorn::fs
