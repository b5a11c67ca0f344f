// The pool's sink in the running program: every report becomes one event to the
// page, "pty:data:<id>", "pty:exit:<id>" or "pty:error:<id>".
#pragma once

#include "app/app_handle.hpp"
#include "pty/pty_events.hpp"

namespace quellorn::pty {

class AppPtyEventSink final : public PtyEventSink {
public:
    explicit AppPtyEventSink(app::AppHandlePtr app) : app_(std::move(app)) {}

    // The batch as a JSON string; ill-formed bytes show as U+FFFD.
    void on_data(std::string_view session_id, std::string_view bytes) override;
    void on_exit(std::string_view session_id, const PtyExitStatus& status) override;
    void on_error(std::string_view session_id, std::string_view message) override;

private:
    // A refused or failed emission is dropped: no session thread may stop over it.
    void emit(std::string_view prefix, std::string_view session_id, std::string payload);

    app::AppHandlePtr app_;
};

}  // namespace quellorn::pty
