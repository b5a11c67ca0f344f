/*
 * Gathers this process's working folder and arguments, turns them into a frame, and reads such a
 * frame back. Encoding trusts its input, while decoding checks each length against the bytes that
 * remain before using it. The header check is separate so that a receiver can learn the payload
 * length before it reads the payload.
 */
#include "platform/instance/hand_over.hpp"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/utf8.hpp"

namespace quellorn::platform {
namespace {

// Writes the lowest byte first whatever the machine's byte order: 1542 (0x0606) becomes 06 06 00
// 00.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads a u32 at `pos` and advances it; false when fewer than four bytes remain.
bool take_u32(std::string_view in, std::size_t& pos, std::uint32_t& value) {
    // `pos` must not exceed the size, or the unsigned subtraction would wrap and the check would
    // pass.
    if (in.size() - pos < 4) return false;
    value = 0;
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended and setting
    // the higher bits.
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
}

std::string current_working_dir() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Doubles the buffer while the path does not fit, from 4096 bytes up to a last try with 2
        // MiB. Any other error gives an empty folder at once.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    return util::is_valid_utf8(dir) ? dir : std::string();
}

}  // namespace

HandOver this_start(int argc, const char* const* argv) {
    HandOver result{current_working_dir(), {}};
    for (int i = 0; i < argc; ++i) result.args.emplace_back(argv[i]);
    return result;
}

std::string encode_hand_over(const HandOver& hand_over) {
    std::string payload;
    // The count includes the working folder. With folder "/a" and the single argument "q" it is 2,
    // the payload is 4 + (4 + 2) + (4 + 1) = 15 bytes, and the frame 23.
    put_u32(payload, static_cast<std::uint32_t>(hand_over.args.size() + 1));
    const auto put_string = [&](const std::string& s) {
        put_u32(payload, static_cast<std::uint32_t>(s.size()));
        payload += s;
    };
    put_string(hand_over.working_dir);
    for (const auto& arg : hand_over.args) put_string(arg);

    std::string frame;
    put_u32(frame, kHandOverTag);
    put_u32(frame, static_cast<std::uint32_t>(payload.size()));
    return frame + payload;
}

std::expected<std::uint32_t, std::string> parse_hand_over_header(std::string_view header) {
    std::size_t pos = 0;
    std::uint32_t tag = 0, length = 0;
    if (!take_u32(header, pos, tag) || !take_u32(header, pos, length))
        return std::unexpected("hand-over header truncated");
    if (tag != kHandOverTag) return std::unexpected("hand-over tag " + std::to_string(tag) + " unknown");
    if (length > kMaxHandOverPayload)
        return std::unexpected("hand-over of " + std::to_string(length) + " bytes is too large");
    return length;
}

std::expected<HandOver, std::string> decode_hand_over(std::string_view frame) {
    auto length = parse_hand_over_header(frame.substr(0, kHandOverHeaderSize));
    if (!length) return std::unexpected(length.error());
    // The header check has already failed for a frame shorter than the header, so this subtraction
    // cannot wrap.
    if (frame.size() - kHandOverHeaderSize != *length)
        return std::unexpected("hand-over length does not match its payload");
    const std::string_view payload = frame.substr(kHandOverHeaderSize);

    std::size_t pos = 0;
    std::uint32_t count = 0;
    // A count of zero is refused because strings[0] is read below as the working folder.
    if (!take_u32(payload, pos, count) || count == 0) return std::unexpected("hand-over carries no working folder");
    // Each string needs at least its length field; this bounds the reservation below.
    if (count > (payload.size() - pos) / 4) return std::unexpected("hand-over string count exceeds its payload");

    std::vector<std::string> strings;
    strings.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        if (!take_u32(payload, pos, size) || payload.size() - pos < size)
            return std::unexpected("hand-over string exceeds its payload");
        strings.emplace_back(payload.substr(pos, size));
        pos += size;
    }
    // Together with the checks above, this makes the strings fill the payload exactly.
    if (pos != payload.size()) return std::unexpected("hand-over has bytes after its last string");

    HandOver result;
    result.working_dir = util::is_valid_utf8(strings[0]) ? std::move(strings[0]) : std::string();
    for (std::size_t i = 1; i < strings.size(); ++i) result.args.push_back(util::utf8_lossy(strings[i]));
    return result;
}

}  // namespace quellorn::platform
