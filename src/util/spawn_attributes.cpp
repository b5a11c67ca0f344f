/*
 * Fills in attributes for posix_spawn; the setters only store values, and the flags set last make
 * posix_spawn apply them.
 */
#include "util/spawn_attributes.hpp"

#include <signal.h>

namespace quellorn::util {

void init_helper_spawn_attributes(posix_spawnattr_t& attr) {
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 stands for the child's own pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace quellorn::util
