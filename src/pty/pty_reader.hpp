// The reader thread of a session: carries the pty's output into its channel.
#pragma once

#include "pty/event_flag.hpp"
#include "pty/flow_credit.hpp"
#include "pty/output_channel.hpp"

namespace quellorn::pty {

// Drains the pty behind the non-blocking `fd` into `channel` until the output
// ends: EIO once no process holds the terminal, or the session's `ended`, after
// which what is already readable is still taken. Once the child has ended, what
// it left is read and the channel told, so the exit follows it. With `credit`
// (may be null) it reads only while the page has room.
void run_reader(int fd, const EventFlag& ended, OutputChannel& channel, FlowCredit* credit);

}  // namespace quellorn::pty
