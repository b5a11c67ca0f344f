/*
 * Hashes the bytes with GLib and wraps the base64 digest in the quoted form a policy expects,
 * giving the tests their reference value.
 */
#include "sha256.hpp"

#include <glib.h>

#include <array>
#include <memory>

namespace quellorn::config::testing {

std::string sha256_hash_source(std::string_view bytes) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                     &g_checksum_free);
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()),
                      static_cast<gssize>(bytes.size()));
    std::array<guint8, 32> digest{};
    // Goes in as the buffer size and comes back as the number of bytes written, 32 for SHA-256.
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest.data(), length), &g_free);
    return "'sha256-" + std::string(base64.get()) + "'";
}

}  // namespace quellorn::config::testing
