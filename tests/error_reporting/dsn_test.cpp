#include <gtest/gtest.h>

#include "platform/error_reporting/dsn.hpp"

namespace quellorn::platform::error_reporting {
namespace {

struct GoodDsn {
    const char* text;
    const char* envelope_url;
    const char* key;
    const char* written_back;
};

TEST(DsnTest, ParsesAddressesIntoEnvelopeUrlAndKey) {
    const GoodDsn cases[] = {
        {"https://abc123@o1.ingest.example.com/42", "https://o1.ingest.example.com/api/42/envelope/", "abc123",
         "https://abc123@o1.ingest.example.com/42"},
        {"https://abc123@glitchtip.example.org:8443/7", "https://glitchtip.example.org:8443/api/7/envelope/", "abc123",
         "https://abc123@glitchtip.example.org:8443/7"},
        {"https://abc123@example.com/errors/sentry/9", "https://example.com/errors/sentry/api/9/envelope/", "abc123",
         "https://abc123@example.com/errors/sentry/9"},
        {"http://k@127.0.0.1:9000/1", "http://127.0.0.1:9000/api/1/envelope/", "k", "http://k@127.0.0.1:9000/1"},
        {"https://k@[::1]:9000/1", "https://[::1]:9000/api/1/envelope/", "k", "https://k@[::1]:9000/1"},
        // The old key:secret form keeps the key; the secret goes nowhere.
        {"https://pub:secret@example.com/3", "https://example.com/api/3/envelope/", "pub", "https://pub@example.com/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto dsn = parse_dsn(c.text);
        ASSERT_TRUE(dsn.has_value()) << dsn.error();
        EXPECT_EQ(dsn->envelope_url(), c.envelope_url);
        EXPECT_EQ(dsn->public_key, c.key);
        EXPECT_EQ(dsn->text(), c.written_back);
        EXPECT_EQ(dsn->auth_header("quellorn/0.7.10"),
                  std::string("Sentry sentry_version=7, sentry_client=quellorn/0.7.10, sentry_key=") + c.key);
    }
}

TEST(DsnTest, RefusesWhatIsNotAnAddress) {
    const char* cases[] = {
        "garbage",
        "https://example.com/42",                   // missing key
        "https://@example.com/42",                  // empty key
        "https://abc@example.com",                  // missing project
        "https://abc@example.com/",                 // empty project
        "https://abc@example.com/path/",            // project missing after a path
        "ftp://abc@example.com/42",                 // scheme
        "https://abc@:9000/42",                     // missing host
        "https://abc@example.com:0/42",             // port out of range
        "https://abc@example.com:70000/42",         // port out of range
        "https://abc@example.com:/42",              // empty port
        "https://abc@example.com:80x/42",           // port not a number
        "https://ab\r\nX-Evil: 1@example.com/42",   // would reach a header
        "https://abc@exa mple.com/42",              // space in host
        "https://abc@example.com/a//42",            // empty path segment
        "https://abc@example.com/42?x=1",           // query
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_dsn(text).has_value());
    }
}

}  // namespace
}  // namespace quellorn::platform::error_reporting
