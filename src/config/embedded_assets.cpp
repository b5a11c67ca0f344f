#include "config/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quellorn::config {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::string plain;
    const std::uint8_t* next_in = stream.data();
    std::size_t available_in = stream.size();
    std::array<std::uint8_t, 64 * 1024> chunk;
    for (;;) {
        std::uint8_t* next_out = chunk.data();
        std::size_t available_out = chunk.size();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                         &available_out, &next_out, nullptr);
        plain.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the record is not one stream.
                if (available_in != 0) return std::nullopt;
                return plain;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream was cut short
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

bool ends_with_no_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                          return lower(a) == lower(b);
                      });
}

bool is_html(std::string_view key) { return ends_with_no_case(key, ".html"); }

std::string content_type_for(std::string_view key) {
    struct Type {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr std::array<Type, 7> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".woff2", "font/woff2"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
    }};
    for (const Type& type : kTypes) {
        if (ends_with_no_case(key, type.extension)) return std::string(type.content_type);
    }
    return "application/octet-stream";
}

// "/assets/x.js?v=1#top" -> "/assets/x.js": the page's query strings and fragments
// never name a different file.
std::string_view without_query_or_fragment(std::string_view path) {
    return path.substr(0, path.find_first_of("?#"));
}

// The record key of a request path: its folders joined by "/" behind a leading "/",
// so "", "/", "index.html", "docs/" and "//docs" map onto the keys the build wrote.
// An empty result means the root, which is the entry page.
std::string key_from_path(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        start = end + 1;
    }
    return key;
}

std::string policy_with_script_hashes(std::string_view base_policy, const std::vector<std::string_view>& hashes) {
    // The configured policy names no script source, so scripts fall under default-src;
    // the hashes only take effect in a script-src directive of their own, which must
    // keep 'self' for the page's module scripts.
    std::string policy(base_policy);
    if (!policy.empty()) policy += "; ";
    policy += "script-src 'self'";
    for (std::string_view hash : hashes) {
        policy += ' ';
        policy += hash;
    }
    return policy;
}

}  // namespace

EmbeddedAssetSet::EmbeddedAssetSet(std::span<const AssetRecord> records, std::span<const ScriptHash> global_hashes,
                                   std::string_view html_page)
    : records_(records), global_hashes_(global_hashes), html_page_(html_page) {}

std::optional<std::string> EmbeddedAssetSet::get(std::string_view path) const {
    const auto record =
        std::find_if(records_.begin(), records_.end(), [&](const AssetRecord& r) { return r.path == path; });
    if (record == records_.end()) return std::nullopt;
    return decompress(record->brotli);
}

std::vector<std::string_view> EmbeddedAssetSet::hashes_for_page(std::string_view /*path*/) const {
    // No page carries hashes of its own (the pages hold no inline script), so every
    // page gets the global list alone.
    std::vector<std::string_view> hashes;
    hashes.reserve(global_hashes_.size());
    for (const ScriptHash& hash : global_hashes_) hashes.push_back(hash.source);
    return hashes;
}

std::optional<AssetResponse> resolve_asset_request(const EmbeddedAssetSet& assets, std::string_view request_path,
                                                   std::string_view base_policy) {
    const std::string entry_page(assets.entry_page());
    std::string key = key_from_path(without_query_or_fragment(request_path));
    if (key.empty()) key = entry_page;

    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", entry_page};
    for (const std::string& candidate : candidates) {
        std::optional<std::string> body = assets.get(candidate);
        if (!body) continue;
        AssetResponse response{std::move(*body), content_type_for(candidate), std::nullopt};
        if (is_html(candidate)) {
            response.content_security_policy = policy_with_script_hashes(base_policy, assets.hashes_for_page(candidate));
        }
        return response;
    }
    return std::nullopt;
}

}  // namespace quellorn::config
