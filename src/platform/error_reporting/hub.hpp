// The process-wide place where the integrations find the running client. A terminate
// handler has no way to receive context, so the client has to be reachable from anywhere
// while a guard holds it.
#pragma once

#include <memory>

#include "platform/error_reporting/client.hpp"

namespace quellorn::platform::error_reporting {

// The bound client, or null while reporting is off.
std::shared_ptr<Client> bound_client();

// False (and nothing changes) when a client is bound already.
bool bind_client(std::shared_ptr<Client> client);

// Unbinds `client` if it is the bound one.
void unbind_client(const Client* client);

}  // namespace quellorn::platform::error_reporting
