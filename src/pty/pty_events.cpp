/*
 * Appends a session's exit status to a string as one JSON object, with both members present even
 * when empty.
 */
#include "pty/pty_events.hpp"

#include "json/writer.hpp"

namespace quellorn::pty {

void write_json(std::string& out, const PtyExitStatus& status) {
    out += "{\"code\":";
    if (status.code) json::write_i64(out, *status.code);
    else out += "null";
    out += ",\"signal\":";
    if (status.signal) json::escape_text(out, *status.signal);
    else out += "null";
    out += '}';
}

}  // namespace quellorn::pty
