// libgit2's process-wide set-up: initialised once, on first use, and shut down
// when the program ends.
#pragma once

namespace quellorn::git {

// Makes sure libgit2 is initialised. Every entry point that calls libgit2 calls
// this first; the first call also points libgit2's TLS at the certificate
// authorities that SSL_CERT_FILE and SSL_CERT_DIR name, as programs built on
// OpenSSL do (Debian's libgit2 uses mbedTLS, which reads neither variable).
void ensure_libgit2();

}  // namespace quellorn::git
