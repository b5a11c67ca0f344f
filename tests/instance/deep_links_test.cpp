#include "platform/instance/deep_links.hpp"

#include <gtest/gtest.h>

namespace quellorn::platform {
namespace {

TEST(FilterDeepLinkUrls, KeepsExactSchemePrefixOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> links;
    };
    // The prefix is compared byte by byte, so a capital letter, a leading space or a missing slash
    // drops the argument. Nothing is required after it, so the bare scheme passes. The first
    // argument is treated like the others, and a link in the program's place is kept.
    const Case cases[] = {
        {"program path alone", {"/opt/quellorn/quellorn"}, {}},
        {"link with option", {"/q", "--flag", "quellorn://auth/reset?code=1"}, {"quellorn://auth/reset?code=1"}},
        {"upper-case first letter", {"/q", "Quellorn://x"}, {}},
        {"leading space", {"/q", " quellorn://x"}, {}},
        {"trailing space kept", {"/q", "quellorn://x "}, {"quellorn://x "}},
        {"scheme alone", {"/q", "quellorn://"}, {"quellorn://"}},
        {"one byte short", {"/q", "quellorn:/"}, {}},
        {"other scheme", {"/q", "https://example.com", "quellorn:x"}, {}},
        {"order kept", {"/q", "quellorn://b", "-x", "quellorn://a"}, {"quellorn://b", "quellorn://a"}},
        {"program path is a link", {"quellorn://first"}, {"quellorn://first"}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(filter_deep_link_urls(c.args), c.links) << c.name;
}

}  // namespace
}  // namespace quellorn::platform
