/*
 * Checks and decodes Base64 through a lookup table built at compile time. The size function does
 * all the validation in one pass without allocating, and the decoder calls it first, so its own
 * loop can take each symbol as valid and the output size as exact. A caller that asks for the size
 * and then decodes has the text checked twice.
 */
#include "tasks/base64.hpp"

#include <array>
#include <cstdint>

namespace quellorn::tasks {

namespace {

// Alphabet values run from 0 to 63, so 0xFF cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The cast keeps the index in 0 to 255 where char is signed.
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

std::string symbol_error(const char* what, std::string_view text, std::size_t offset) {
    // The byte is printed as a number, so unprintable input stays readable: "*" at offset 3 gives
    // "42 at offset 3".
    return std::string(what) + " " + std::to_string(static_cast<unsigned char>(text[offset])) + " at offset " +
           std::to_string(offset);
}

}  // namespace

std::expected<std::size_t, std::string> base64_decoded_size(std::string_view text) {
    std::size_t padding = 0;
    // Looks at no more than the last two characters: "QQ==" has padding 2, "QUI=" has 1.
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t data_end = text.size() - padding;
    for (std::size_t i = 0; i < data_end; ++i) {
        // Any "=" left before data_end is misplaced. In "QQ===" two are taken as padding and the
        // one at offset 2 is reported.
        if (text[i] == '=') return std::unexpected("invalid padding at offset " + std::to_string(i));
        if (kTable[static_cast<unsigned char>(text[i])] == kInvalid)
            return std::unexpected(symbol_error("invalid symbol", text, i));
    }
    if (text.size() % 4 != 0) {
        // A length that no padding could complete is a length error; otherwise the padding is missing.
        if (data_end % 4 == 1) return std::unexpected("invalid input length " + std::to_string(text.size()));
        return std::unexpected(std::string("invalid padding: the text must be padded to a multiple of 4"));
    }
    // With padding the last symbol carries bits that belong to no byte; they must be zero.
    if (padding > 0) {
        // The length is a multiple of four here, so data_end is at least 2 and this cannot wrap.
        const std::size_t last = data_end - 1;
        const std::uint8_t value = kTable[static_cast<unsigned char>(text[last])];
        // Three symbols hold 18 bits for 2 bytes, leaving 2 over; two symbols hold 12 bits for 1
        // byte, leaving 4.
        const std::uint8_t unused_bits = padding == 1 ? 0x03 : 0x0F;
        // "QQ==" passes, as Q is 16 and its low four bits are zero; "QR==" fails, as R is 17.
        if ((value & unused_bits) != 0) return std::unexpected(symbol_error("invalid last symbol", text, last));
    }
    // "QUI=" gives 4 / 4 * 3 - 1 = 2, and empty text gives 0.
    return text.size() / 4 * 3 - padding;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
    auto size = base64_decoded_size(text);
    if (!size) return std::unexpected(std::move(size.error()));
    std::string out;
    out.resize(*size);
    std::size_t o = 0;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        // Each symbol adds six bits, so four fill 24 and the casts below cut out one byte each.
        bits = (bits << 6) | kTable[static_cast<unsigned char>(c)];
        if (++count == 4) {
            out[o++] = static_cast<char>(bits >> 16);
            out[o++] = static_cast<char>(bits >> 8);
            out[o++] = static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // A shortened last group: the shifts drop the 2 or 4 spare bits already checked to be zero.
    if (count == 3) {
        out[o++] = static_cast<char>(bits >> 10);
        out[o++] = static_cast<char>(bits >> 2);
    } else if (count == 2) {
        out[o++] = static_cast<char>(bits >> 4);
    }
    return out;
}

}  // namespace quellorn::tasks
