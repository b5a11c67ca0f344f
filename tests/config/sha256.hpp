// The security policy's hash source of some bytes, computed independently of the generator.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::config::testing {

// "'sha256-<standard base64 of the digest>'"
std::string sha256_hash_source(std::string_view bytes);

}  // namespace quellorn::config::testing
