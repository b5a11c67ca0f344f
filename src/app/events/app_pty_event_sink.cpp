#include "app/events/app_pty_event_sink.hpp"

#include "json/writer.hpp"
#include "util/utf8.hpp"

namespace quellorn::app {

namespace {

std::string data_payload(std::string_view bytes) {
    std::string payload;
    payload.reserve(bytes.size() + bytes.size() / 8 + 2);
    // Output is nearly always well-formed: it is escaped where it lies, and only
    // output that is not gets copied into its mended form first.
    if (util::is_valid_utf8(bytes))
        json::escape_text(payload, bytes);
    else
        json::escape_text(payload, util::utf8_lossy(bytes));
    return payload;
}

}  // namespace

void AppPtyEventSink::on_data(std::string_view session_id, std::string_view bytes) {
    emit("pty:data:", session_id, data_payload(bytes));
}

void AppPtyEventSink::on_counted_data(std::string_view session_id, std::string_view bytes,
                                      util::OnceCallback taken_in) {
    emit("pty:data:", session_id, data_payload(bytes), std::move(taken_in));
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

void AppPtyEventSink::emit(std::string_view prefix, std::string_view session_id, std::string payload,
                           util::OnceCallback taken_in) {
    // Without an application the receipt settles as it goes away.
    if (!app_) return;
    std::string name;
    name.reserve(prefix.size() + session_id.size());
    name.append(prefix).append(session_id);
    (void)app_->emit_tracked(name, std::move(payload), std::move(taken_in));
}

}  // namespace quellorn::app
