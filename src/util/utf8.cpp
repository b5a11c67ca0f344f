#include "util/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quellorn::util {
namespace {

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed; then
// `ill_formed_length` tells how many bytes form the maximal ill-formed subpart
// (at least 1), which is what one replacement character stands for.
std::size_t sequence_at(std::string_view s, std::size_t pos, std::size_t& ill_formed_length) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    ill_formed_length = 1;
    if (lead < 0x80) return 1;

    std::size_t length = 0;
    unsigned char second_min = 0x80, second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_min = 0xA0;  // no overlong forms
        if (lead == 0xED) second_max = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_min = 0x90;  // no overlong forms
        if (lead == 0xF4) second_max = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= s.size()) return 0;
        const unsigned char c = byte(pos + i);
        const unsigned char min = i == 1 ? second_min : 0x80;
        const unsigned char max = i == 1 ? second_max : 0xBF;
        if (c < min || c > max) return 0;
        ill_formed_length = i + 1;
    }
    return length;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) noexcept {
    std::size_t ill = 0;
    return text.empty() ? 0 : sequence_at(text, 0, ill);
}

bool is_valid_utf8(std::string_view text) noexcept { return valid_utf8_prefix(text) == text.size(); }

std::size_t valid_utf8_prefix(std::string_view text) noexcept {
    std::size_t pos = 0, ill = 0;
    while (pos < text.size()) {
        // Runs of ASCII, eight bytes at a time: most text is mostly ASCII.
        while (pos + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, 8);
            if (word & 0x8080808080808080ull) break;
            pos += 8;
        }
        if (pos >= text.size()) break;
        const std::size_t n = sequence_at(text, pos, ill);
        if (n == 0) return pos;
        pos += n;
    }
    return text.size();
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0, ill = 0;
    while (pos < bytes.size()) {
        // Most text is ASCII: copy such runs whole.
        std::size_t run = pos;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
        if (run > pos) {
            out.append(bytes.substr(pos, run - pos));
            pos = run;
            continue;
        }
        const std::size_t n = sequence_at(bytes, pos, ill);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            pos += ill;
        } else {
            out.append(bytes.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

}  // namespace quellorn::util
