// Unix stream socket addresses and whole-buffer sends.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace quellorn::platform {

// Null when the path does not fit into a socket address.
std::optional<sockaddr_un> unix_socket_address(const std::filesystem::path& path);

// Sends every byte (never raising SIGPIPE); false on any failure.
bool send_all(int fd, std::string_view bytes);

}  // namespace quellorn::platform
