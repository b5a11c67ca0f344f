/*
 * Composes the error texts for arguments that cannot be read, by plain joining without escaping.
 */
#include "json/arguments.hpp"

namespace quellorn::json {

// read_argument nests the texts: key `id` missing from command `open` gives "invalid args `id` for
// command `open`: command open missing required key id". The key comes first here but second in
// missing_key, and swapped arguments would still compile.
std::string argument_error(std::string_view key, std::string_view command, std::string_view reason) {
    std::string s = "invalid args `";
    s.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return s;
}

std::string missing_key(std::string_view command, std::string_view key) {
    std::string s = "command ";
    s.append(command).append(" missing required key ").append(key);
    return s;
}

std::string bytes_payload(std::string_view command, std::string_view key) {
    std::string s = "command ";
    s.append(command).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
    return s;
}

}  // namespace quellorn::json
