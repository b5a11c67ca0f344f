/*
 * Lower-cases text, with a quick byte-wise path for pure ASCII and GLib's Unicode conversion once
 * a byte of 0x80 or more is found.
 */
#include "fs/fs_text.hpp"

#include <glib.h>

#include <memory>

namespace quellorn::fs {

std::string lower_case(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // GLib allocates the result, so g_free must release it.
    std::unique_ptr<gchar, decltype(&g_free)> lowered(
        g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
    return lowered ? std::string(lowered.get()) : std::string(text);
}

}  // namespace quellorn::fs
