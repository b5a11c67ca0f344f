// The private scheme the page is served from: "quellorn-app://localhost/<path>",
// answered from the embedded files with the page's security policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "config/embedded_assets.hpp"

namespace quellorn::host {

inline constexpr const char* kAssetScheme = "quellorn-app";
// Everything the host serves lives under this origin; it is the page's 'self'.
inline constexpr std::string_view kAssetOrigin = "quellorn-app://localhost";

// The address of `page` ("index.html") under our origin.
std::string asset_url(std::string_view page);

// True when `uri` is a document of our own origin.
bool is_asset_url(std::string_view uri);

// Registers the scheme on `context` as secure and CORS-enabled, answering each
// request from `assets` with `content_security_policy` on HTML pages. `assets`
// and the policy must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const config::EmbeddedAssetSet& assets,
                           const std::string& content_security_policy);

}  // namespace quellorn::host
