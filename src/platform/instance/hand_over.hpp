// What a second start hands over to the running instance, and the bytes that carry it.
//
// Frame, all integers unsigned 32-bit little-endian:
//   tag (1542), payload length, then the payload: string count, and each string as its
//   byte length followed by its bytes; the working folder comes first, then the
//   arguments. Every string is carried whole, so arguments may hold any byte ("|" and
//   line feeds included) and arrive unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::platform {

struct HandOver {
    std::string working_dir;        // empty when unknown or not valid UTF-8
    std::vector<std::string> args;  // args[0] is the program path

    bool operator==(const HandOver&) const = default;
};

inline constexpr std::uint32_t kHandOverTag = 1542;
inline constexpr std::size_t kHandOverHeaderSize = 8;
// Larger payloads are refused unread: the receiver runs on the window's thread.
inline constexpr std::uint32_t kMaxHandOverPayload = 1024 * 1024;

// The hand-over of this process: its working folder and its arguments as given.
HandOver this_start(int argc, const char* const* argv);

std::string encode_hand_over(const HandOver& hand_over);

// Checks the first kHandOverHeaderSize bytes of a frame; returns the payload length.
[[nodiscard]] std::expected<std::uint32_t, std::string> parse_hand_over_header(std::string_view header);

// Decodes a whole frame (header and payload). The working folder must be valid UTF-8 or
// counts as empty; invalid bytes in arguments become U+FFFD.
[[nodiscard]] std::expected<HandOver, std::string> decode_hand_over(std::string_view frame);

}  // namespace quellorn::platform
