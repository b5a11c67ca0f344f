// The user interface's files, compiled into the executable brotli-compressed and
// served from memory. Nothing is read from disk at run time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::config {

struct AssetRecord {
    std::string_view path;                   // "/index.html", "/assets/index-xxxx.js"
    std::span<const std::uint8_t> brotli;    // one brotli stream of the file's bytes
};

struct ScriptHash {
    std::string_view source;  // "'sha256-<base64>'" as the security policy writes it
};

class EmbeddedAssetSet {
public:
    EmbeddedAssetSet(std::span<const AssetRecord> records, std::span<const ScriptHash> global_hashes,
                     std::string_view html_page);

    // The plain bytes of the record whose path equals `path` exactly, decompressed
    // into a fresh buffer on every call; nothing when there is no such record.
    std::optional<std::string> get(std::string_view path) const;

    std::span<const AssetRecord> list() const { return records_; }

    // The page that answers the root and every path without a record ("/index.html").
    std::string_view entry_page() const { return html_page_; }

    // The global script hashes followed by the page's own ones (none for any page here).
    std::vector<std::string_view> hashes_for_page(std::string_view path) const;

private:
    std::span<const AssetRecord> records_;
    std::span<const ScriptHash> global_hashes_;
    std::string_view html_page_;
};

// The set compiled from the user interface's build output.
const EmbeddedAssetSet& embedded_ui_assets();

// One response of the private scheme: the file found for a request path after the
// fallbacks (".html", "/index.html", then the entry page), with its content type,
// and for HTML pages the security policy extended by the page's script hashes.
struct AssetResponse {
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy;  // HTML only
};

std::optional<AssetResponse> resolve_asset_request(const EmbeddedAssetSet& assets, std::string_view request_path,
                                                   std::string_view base_policy);

}  // namespace quellorn::config
