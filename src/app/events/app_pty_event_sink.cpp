#include "app/events/app_pty_event_sink.hpp"

#include "json/writer.hpp"
#include "util/utf8.hpp"

namespace quellorn::app {

void AppPtyEventSink::on_data(std::string_view session_id, std::string_view bytes) {
    std::string payload;
    payload.reserve(bytes.size() + bytes.size() / 8 + 2);
    json::escape_text(payload, util::utf8_lossy(bytes));
    emit("pty:data:", session_id, std::move(payload));
}

void AppPtyEventSink::on_exit(std::string_view session_id, const pty::PtyExitStatus& status) {
    std::string payload;
    write_json(payload, status);
    emit("pty:exit:", session_id, std::move(payload));
}

void AppPtyEventSink::on_error(std::string_view session_id, std::string_view message) {
    std::string payload;
    json::escape_text(payload, message);
    emit("pty:error:", session_id, std::move(payload));
}

void AppPtyEventSink::emit(std::string_view prefix, std::string_view session_id, std::string payload) {
    if (!app_) return;
    std::string name;
    name.reserve(prefix.size() + session_id.size());
    name.append(prefix).append(session_id);
    (void)app_->emit(name, std::move(payload));
}

}  // namespace quellorn::app
