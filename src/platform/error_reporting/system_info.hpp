// What a report says about the machine and the process: operating system, architecture
// and the code modules loaded. Nothing here reads the command line or the environment.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::platform::error_reporting {

struct OsInfo {
    std::string kernel_release;  // uname -r
    std::string kernel_build;    // uname -v
    std::string machine;         // uname -m
    std::string distribution_name;
    std::string distribution_version;
    std::string distribution_pretty_name;
};

// uname plus /etc/os-release (or /usr/lib/os-release); values it cannot find stay empty.
OsInfo read_os_info();

// KEY=value lines of an os-release file, quotes removed.
std::map<std::string, std::string, std::less<>> parse_os_release(std::string_view text);

struct Module {
    std::string code_file;
    std::uint64_t image_addr = 0;
    std::uint64_t image_size = 0;
};

// The files with executable code in a /proc/<pid>/maps text, one per file, spanning all of
// that file's mappings. Anonymous and special mappings and files mapped only as data (fonts,
// databases, caches, which may sit in the user's folders) are left out.
std::vector<Module> parse_modules(std::string_view maps_text);

// parse_modules of this process's own map.
std::vector<Module> loaded_modules();

}  // namespace quellorn::platform::error_reporting
