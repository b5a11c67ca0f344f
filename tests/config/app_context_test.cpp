/*
 * Checks the context that generate_context builds from constants and an asset set passed in by the
 * caller. The tests compare identity, window and package values, the exact policy text, and the
 * pixels of the default icon. Two checks compare addresses instead of contents, because the
 * context refers to the asset set and the command list.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/allow_list.hpp"

namespace quellorn::config {
// Declared outside the unnamed namespace, since inside it the name would have internal linkage and
// not match the generated definition.
const EmbeddedAssetSet& fixture_ui_assets();

namespace {

TEST(GenerateContext, BuildsTheIdentityWindowAndPackageFromConstants) {
    const EmbeddedAssetSet& assets = fixture_ui_assets();
    const AppContext context = generate_context(assets);

    // The context holds the caller's address, so the set must outlive it.
    EXPECT_EQ(context.assets, &assets);
    const BuiltInConfig& config = context.config;
    EXPECT_EQ(config.product_name, "Quellorn");
    EXPECT_EQ(config.version, "0.7.10");
    EXPECT_EQ(config.identifier, kIdentifier);
    EXPECT_EQ(config.deep_link_scheme, "quellorn");
    EXPECT_EQ(config.deep_link_plugin_config, R"({"desktop":{"schemes":["quellorn"]}})");
    EXPECT_EQ(config.external_binaries, std::vector<std::string>{"../bin/rg/rg"});
    EXPECT_EQ(config.dev_url, "http://localhost:5173/");
    EXPECT_FALSE(config.freeze_prototype);

    const WindowConfig& window = config.main_window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Quellorn");
    EXPECT_EQ(window.width, 1440);
    EXPECT_EQ(window.height, 900);
    EXPECT_EQ(window.min_width, 1280);
    EXPECT_EQ(window.min_height, 800);
    EXPECT_TRUE(window.create && window.center && window.resizable && window.shadow && window.focus);
    EXPECT_FALSE(window.decorations || window.incognito || window.zoom_hotkeys_enabled || window.skip_taskbar);

    const PackageInfo& package = context.package;
    EXPECT_EQ(package.name, "Quellorn");
    EXPECT_EQ(package.major, 0);
    EXPECT_EQ(package.minor, 7);
    EXPECT_EQ(package.patch, 10);
    EXPECT_EQ(package.package_name, "quellorn-desktop");
    EXPECT_TRUE(package.description.starts_with("Quellorn \u2014 ")) << package.description;
    // With the prefix check above, this demands some text after the dash.
    EXPECT_GT(package.description.size(), std::string_view("Quellorn \u2014 ").size());

    EXPECT_EQ(context.allowed_host_commands.data(), allowed_host_commands().data());
}

TEST(GenerateContext, PolicyHasFourDirectivesInOrderWithTheConfiguredOrigins) {
    const AppContext context = generate_context(fixture_ui_assets());
    // Adjacent literals join at compile time, so the origin macros must expand to string literals.
    // The separating spaces belong to the pieces around them.
    EXPECT_EQ(context.config.content_security_policy,
              "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; "
              "connect-src 'self' " QUELLORN_SERVICE_API_ORIGIN " " QUELLORN_SERVICE_WS_ORIGIN
              " " QUELLORN_ERROR_REPORT_ORIGIN);
    // The script directive is added for each page when an asset request is resolved.
    EXPECT_EQ(context.config.content_security_policy.find("script-src"), std::string::npos);
}

TEST(GenerateContext, DefaultWindowIconIsAShapeOnATransparentBackground) {
    const AppContext context = generate_context(fixture_ui_assets());
    const auto& rgba = context.default_window_icon_rgba;
    ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
    // Rows of 32 pixels, four bytes each, alpha last: (16, 2) reads byte (2 * 32 + 16) * 4 + 3 =
    // 323.
    auto alpha = [&](int x, int y) { return rgba[static_cast<std::size_t>(y * 32 + x) * 4 + 3]; };
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(16, 2), 255);
    // Anti-aliased edges: some pixels are neither empty nor solid.
    int partial = 0;
    // Both 0 and 255 leave no remainder, so this counts alpha values from 1 to 254.
    for (int i = 0; i < 32 * 32; ++i) partial += rgba[static_cast<std::size_t>(i) * 4 + 3] % 255 != 0;
    EXPECT_GT(partial, 0);
}

}  // namespace
}  // namespace quellorn::config
