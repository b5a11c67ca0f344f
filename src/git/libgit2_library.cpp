#include "git/libgit2_library.hpp"

#include <git2.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quellorn::git {
namespace {

// The bundle Debian's libgit2 loads when no variable is set.
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The variables replace only the location they name, as with OpenSSL: a
// folder of its own keeps the system bundle next to it.
void apply_certificate_locations() {
    const char* file = non_empty_env("SSL_CERT_FILE");
    const char* dir = non_empty_env("SSL_CERT_DIR");
    if (file == nullptr && dir == nullptr) return;
    struct stat st {};
    if (file == nullptr && ::stat(kSystemBundle, &st) == 0 && S_ISREG(st.st_mode)) file = kSystemBundle;
    if (git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, file, dir) < 0) {
        const git_error* e = git_error_last();
        std::fprintf(stderr, "quellorn: certificate locations not applied: %s\n", e && e->message ? e->message : "");
    }
}

class Library {
public:
    Library() {
        git_libgit2_init();
        apply_certificate_locations();
    }
    ~Library() { git_libgit2_shutdown(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

}  // namespace

void ensure_libgit2() { static const Library library; }

}  // namespace quellorn::git
