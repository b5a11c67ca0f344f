#include "pty/utf8_batches.hpp"

#include <cstring>
#include <string>

#include "util/utf8.hpp"

namespace quellorn::pty {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the character that `lead` starts, or 0 when it starts none.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The range the second byte must lie in after `lead`; the others are 0x80..0xBF.
bool second_byte_fits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return is_continuation(second);
    }
}

// How many bytes from `at` belong to one well-formed character (0 when the
// bytes there are ill-formed), and through `valid_prefix` how many of them form
// the longest prefix that could still grow into one.
std::size_t well_formed_at(std::string_view bytes, std::size_t at, std::size_t& valid_prefix) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    valid_prefix = 0;
    if (lead < 0x80) {
        valid_prefix = 1;
        return 1;
    }
    const std::size_t length = sequence_length(lead);
    if (length == 0) return 0;
    valid_prefix = 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        const auto c = static_cast<unsigned char>(bytes[at + i]);
        const bool fits = i == 1 ? second_byte_fits(lead, c) : is_continuation(c);
        if (!fits) return 0;
        valid_prefix = i + 1;
    }
    return length;
}

// Of well-formed UTF-8: every character starts with a byte that is not a
// continuation, and the four-byte ones (from 0xF0) are the surrogate pairs.
std::uint64_t utf16_units_of_valid(std::string_view text) {
    std::uint64_t units = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        units += static_cast<std::uint64_t>(!is_continuation(c)) + static_cast<std::uint64_t>(c >= 0xF0);
    }
    return units;
}

// How many bytes at the start of `bytes` are ASCII, eight at a time: terminal
// output mostly is, and every batch of a flow-controlled session is measured.
std::size_t ascii_prefix(std::string_view bytes) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

}  // namespace

std::uint64_t utf16_units_of_batch(std::string_view bytes) {
    std::uint64_t units = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t ascii = ascii_prefix(bytes.substr(at));
        units += ascii;
        at += ascii;
        if (at == bytes.size()) break;
        const std::size_t length = util::utf8_sequence_length(bytes.substr(at));
        if (length == 0) {
            // Decoding the rest, so the count follows the decoder's own rule for
            // how many marks a broken sequence becomes.
            return units + utf16_units_of_valid(util::utf8_lossy(bytes.substr(at)));
        }
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

std::size_t incomplete_utf8_tail(std::string_view bytes) {
    // A character is at most 4 bytes, so an unfinished one starts within the last 3.
    const std::size_t from = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t at = bytes.size(); at-- > from;) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (is_continuation(c)) continue;
        std::size_t prefix = 0;
        if (well_formed_at(bytes, at, prefix) != 0) return 0;
        // Unfinished only when every byte up to the end still fits the character.
        return prefix == bytes.size() - at && sequence_length(c) > prefix ? prefix : 0;
    }
    return 0;
}

}  // namespace quellorn::pty
