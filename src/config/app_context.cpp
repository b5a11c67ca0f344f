/*
 * Assembles the application context from values fixed at build time: configuration, package data,
 * window icon and the list of permitted host commands. generate_context calls one builder for each
 * part and adds the caller's assets. The version text goes into the configuration as it stands,
 * while the package data takes the numbers parsed from that same text, so the two cannot disagree.
 */
#include "config/app_context.hpp"

#include "config/allow_list.hpp"
#include "config/window_icon.hpp"

// The remote origins come from the build (CMake cache values) so that tests and local
// set-ups can point the page at a service of their own.
#ifndef QUELLORN_SERVICE_API_ORIGIN
#error "QUELLORN_SERVICE_API_ORIGIN must be defined by the build"
#endif
#ifndef QUELLORN_SERVICE_WS_ORIGIN
#error "QUELLORN_SERVICE_WS_ORIGIN must be defined by the build"
#endif
#ifndef QUELLORN_ERROR_REPORT_ORIGIN
#error "QUELLORN_ERROR_REPORT_ORIGIN must be defined by the build"
#endif

namespace quellorn::config {

namespace {

constexpr std::string_view kTagline = "a hive of AI coding agents, side by side";

struct SemanticVersion {
    int major = 0, minor = 0, patch = 0;
};

// "0.7.10" -> {0, 7, 10}; evaluated at compile time, so a malformed version stops the build.
consteval SemanticVersion parse_version(std::string_view text) {
    int parts[3] = {0, 0, 0};
    int index = 0;
    bool digit_seen = false;
    for (char c : text) {
        if (c == '.') {
            // An empty part, as in "1..2", is refused first; then the index moves on, and a third
            // dot stops here before parts[3] could be written. Reaching a throw during constant
            // evaluation is a compile error.
            if (!digit_seen || ++index > 2) throw "version needs three numbers";
            digit_seen = false;
        } else if (c >= '0' && c <= '9') {
            // For "10" the part goes 0, 1, 10. A number too large for int is no constant
            // expression either, so it also stops the build.
            parts[index] = parts[index] * 10 + (c - '0');
            digit_seen = true;
        } else {
            throw "version has a character other than digits and dots";
        }
    }
    // Catches what the loop cannot see: "0.7" ends with index 1, and "0.7." ends with no digit
    // after its last dot.
    if (index != 2 || !digit_seen) throw "version needs three numbers";
    return {parts[0], parts[1], parts[2]};
}

constexpr SemanticVersion kSemanticVersion = parse_version(kVersion);

std::string content_security_policy() {
    std::string policy;
    // Covers the kinds of load that have no directive of their own below, scripts among them. Each
    // directive but the last ends in "; ", which keeps it apart from the next.
    policy += "default-src 'self'; ";
    policy += "style-src 'self' 'unsafe-inline'; ";
    policy += "img-src 'self' data: https:; ";
    // The compiler joins these neighbouring literals, so each origin macro must expand to a quoted
    // string; the " " pieces keep the sources apart.
    policy += "connect-src 'self' " QUELLORN_SERVICE_API_ORIGIN " " QUELLORN_SERVICE_WS_ORIGIN
              " " QUELLORN_ERROR_REPORT_ORIGIN;
    return policy;
}

BuiltInConfig built_in_config() {
    BuiltInConfig config;
    config.product_name = kProductName;
    config.version = kVersion;
    config.identifier = kIdentifier;
    config.main_window = WindowConfig{};  // the member defaults are the main window's values
    config.main_window.label = kMainWindowLabel;
    config.main_window.title = kProductName;
    config.content_security_policy = content_security_policy();
    config.deep_link_scheme = kDeepLinkScheme;
    config.freeze_prototype = false;
    config.dev_url = "http://localhost:5173/";
    config.frontend_dist = "../dist";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
    config.external_binaries = {"../bin/rg/rg"};
    config.deep_link_plugin_config = R"({"desktop":{"schemes":["quellorn"]}})";
    return config;
}

PackageInfo package_info() {
    PackageInfo package;
    package.name = kProductName;
    package.major = kSemanticVersion.major;
    package.minor = kSemanticVersion.minor;
    package.patch = kSemanticVersion.patch;
    package.description = std::string(kProductName) + " \u2014 " + std::string(kTagline);
    package.package_name = kPackageName;
    return package;
}

}  // namespace

AppContext generate_context(const EmbeddedAssetSet& assets) {
    AppContext context;
    context.config = built_in_config();
    context.package = package_info();
    // Only the address is kept, so the asset set must outlive the context.
    context.assets = &assets;
    context.default_window_icon_rgba = draw_window_icon();
    context.allowed_host_commands = allowed_host_commands();
    return context;
}

}  // namespace quellorn::config
