#include <gtest/gtest.h>

#include "platform/error_reporting/event.hpp"
#include "test_support.hpp"

namespace quellorn::platform::error_reporting {
namespace {

TEST(EnvelopeTest, CarriesOneEventItemWithItsByteLength) {
    Event event;
    event.event_id = new_event_id();
    event.timestamp = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123));
    event.level = Level::Error;
    event.exception_type = "FatalError";
    event.exception_value = "caf\xC3\xA9 \xE2\x82\xAC\nsecond line";  // bytes, not characters, count
    event.mechanism = "report_fatal";
    event.frames = {0x30, 0x20, 0x10};  // innermost first
    event.release = "quellorn-desktop@0.7.10";
    event.environment = "production";
    event.modules = {{"/usr/bin/quellorn", 0x1000, 0x2000}};

    const std::string body =
        make_envelope(event, "https://k@example.com/1", std::chrono::system_clock::time_point(std::chrono::seconds(0)));
    const auto envelope = testing::parse_envelope(body);
    EXPECT_EQ(body.back(), '\n');
    EXPECT_EQ(envelope.header.at("event_id"), event.event_id);
    EXPECT_EQ(envelope.header.at("dsn"), "https://k@example.com/1");
    EXPECT_EQ(envelope.header.at("sent_at"), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(envelope.item_header.at("type"), "event");

    const auto& json = envelope.event;
    EXPECT_EQ(json.at("timestamp"), "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(json.at("level"), "error");
    EXPECT_EQ(json.at("platform"), "native");
    const auto& exception = json.at("exception").at("values").at(0);
    EXPECT_EQ(exception.at("value"), event.exception_value);
    EXPECT_EQ(exception.at("mechanism").at("handled"), false);
    // Outermost caller first.
    const auto& frames = exception.at("stacktrace").at("frames");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.at(0).at("instruction_addr"), "0x10");
    EXPECT_EQ(frames.at(2).at("instruction_addr"), "0x30");
    const auto& image = json.at("debug_meta").at("images").at(0);
    EXPECT_EQ(image.at("code_file"), "/usr/bin/quellorn");
    EXPECT_EQ(image.at("image_addr"), "0x1000");
    EXPECT_EQ(image.at("image_size"), 0x2000);
}

TEST(EnvelopeTest, EventIdsAreRandomHex) {
    const std::string a = new_event_id();
    const std::string b = new_event_id();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quellorn::platform::error_reporting
