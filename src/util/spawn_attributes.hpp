// How the program starts helper processes (version probes, memory servers): each
// in a process group of its own, with no signal blocked and every signal handled
// by default, whatever this process has set up for itself (it ignores SIGPIPE).
#pragma once

#include <spawn.h>

namespace quellorn::util {

// Initialises `attr` for posix_spawn as above; the caller destroys it.
void init_helper_spawn_attributes(posix_spawnattr_t& attr);

}  // namespace quellorn::util
