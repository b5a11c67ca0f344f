// What a terminal session reports while it runs: its output, its end, and a
// failed write of its input. One sink serves the whole pool and is called from
// every session's threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/once_callback.hpp"

namespace quellorn::pty {

// How a session's child ended: its exit code, or, when a signal ended it, no
// code and the signal's name ("SIGKILL"); when waiting for it failed, no code and
// the error's text.
struct PtyExitStatus {
    std::optional<std::int32_t> code;
    std::optional<std::string> signal;

    friend bool operator==(const PtyExitStatus&, const PtyExitStatus&) = default;
};

// {"code": number|null, "signal": text|null}
void write_json(std::string& out, const PtyExitStatus& status);

class PtyEventSink {
public:
    virtual ~PtyEventSink() = default;

    // A batch of output. Batches of one session arrive in the order they were
    // read, and none ends inside a UTF-8 character unless the output ended there.
    virtual void on_data(std::string_view session_id, std::string_view bytes) = 0;
    // A batch the session keeps count of: `taken_in` runs once the page has
    // taken it in, or once it never will. A sink that cannot tell runs it at once.
    virtual void on_counted_data(std::string_view session_id, std::string_view bytes, util::OnceCallback taken_in) {
        on_data(session_id, bytes);
        taken_in.run();
    }
    // After every batch of what the child wrote before it ended.
    virtual void on_exit(std::string_view session_id, const PtyExitStatus& status) = 0;
    virtual void on_error(std::string_view session_id, std::string_view message) = 0;
};

}  // namespace quellorn::pty
