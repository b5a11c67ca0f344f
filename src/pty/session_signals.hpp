// Signalling every process of a terminal's session. An agent CLI started from a
// shell runs in a process group of its own (job control), so signalling the
// shell alone would leave the agent running; every process whose session is the
// shell's is reached instead.
//
// Pid safety: each member is addressed through a pidfd that was checked, while
// its process was still alive, to belong to the session; a pid that was reaped
// and reused in the meantime is never signalled. Callers keep the session leader
// unreaped (alive or a zombie) while they signal, so its number, which is the
// session's id, cannot be reused either.
#pragma once

#include <sys/types.h>

#include <vector>

#include "util/unique_fd.hpp"

namespace quellorn::pty {

// pidfds of the live processes whose session id is `leader`, the leader itself included.
std::vector<util::UniqueFd> session_members(pid_t leader);

// Sends `signal` to every live member of the session; answers how many were signalled.
std::size_t signal_session(pid_t leader, int signal);

// A pidfd for `pid`, or an empty handle when the kernel refuses one.
util::UniqueFd open_pidfd(pid_t pid);

// True once the process behind `pidfd` has ended (it may still be a zombie).
bool pidfd_has_exited(int pidfd);

// Sends `signal` through `pidfd`; false when the process is gone.
bool pidfd_signal(int pidfd, int signal);

}  // namespace quellorn::pty
