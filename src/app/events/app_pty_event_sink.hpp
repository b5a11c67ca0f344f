// The pool's sink in the running program: every report becomes one event to the
// page, "pty:data:<id>", "pty:exit:<id>" or "pty:error:<id>".
#pragma once

#include "pty/pty_events.hpp"
#include "runtime/app_handle.hpp"

namespace quellorn::app {

class AppPtyEventSink final : public pty::PtyEventSink {
public:
    explicit AppPtyEventSink(runtime::AppHandlePtr app) : app_(std::move(app)) {}

    // The batch as a JSON string; ill-formed bytes show as U+FFFD.
    void on_data(std::string_view session_id, std::string_view bytes) override;
    void on_counted_data(std::string_view session_id, std::string_view bytes, util::OnceCallback taken_in) override;
    void on_exit(std::string_view session_id, const pty::PtyExitStatus& status) override;
    void on_error(std::string_view session_id, std::string_view message) override;

private:
    // A refused or failed emission is dropped: no session thread may stop over it.
    void emit(std::string_view prefix, std::string_view session_id, std::string payload,
              util::OnceCallback taken_in = {});

    runtime::AppHandlePtr app_;
};

}  // namespace quellorn::app
