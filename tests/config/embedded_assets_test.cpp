/*
 * Checks embedded assets against the files they were made from, first as stored records and then
 * as answers to page requests. The expected bytes are read from the fixture folder at run time and
 * the expected hashes are computed here, so the folder and the generated set must come from the
 * same state of the sources. Two failure tests build small sets by hand from real fixture streams.
 * The last test turns to the executable's own set, which has no folder to compare with and is
 * checked for agreement with itself.
 */
#include "config/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sha256.hpp"

namespace quellorn::config {
// Generated at build time by scripts/embed-assets.mjs from the fixture folder.
const EmbeddedAssetSet& fixture_ui_assets();
}  // namespace quellorn::config

namespace quellorn::config {
namespace {

namespace fs = std::filesystem;
using testing::sha256_hash_source;

const fs::path kFixture = QUELLORN_FIXTURE_DIST;
constexpr std::string_view kPolicy = "default-src 'self'; img-src 'self' data:";

// Binary mode keeps line endings and NUL bytes as they are. Inserting an empty file sets the
// failure bit of the output stream, yet str() still returns the empty string that is wanted.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file of the fixture folder by its record key.
std::map<std::string, std::string> fixture_files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kFixture)) {
        if (entry.is_regular_file()) {
            // Keys use "/" on every platform and start with one, as the records do:
            // "assets/style.css" below the folder becomes "/assets/style.css".
            files["/" + entry.path().lexically_relative(kFixture).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 can be.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(EmbeddedAssets, EveryFileOfTheBuildOutputComesBackByteForByte) {
    const auto files = fixture_files();
    const EmbeddedAssetSet& assets = fixture_ui_assets();

    std::vector<std::string> listed;
    for (const AssetRecord& record : assets.list()) listed.emplace_back(record.path);
    std::vector<std::string> expected;
    for (const auto& [key, bytes] : files) expected.push_back(key);
    // Only this side needs sorting, since the expected keys come out of a std::map in order. The
    // order of list() itself is not part of the check.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);

    for (const auto& [key, bytes] : files) {
        const std::optional<std::string> plain = assets.get(key);
        // Stops before the dereference below, which would be undefined on an empty optional.
        ASSERT_TRUE(plain.has_value()) << key;
        EXPECT_EQ(*plain, bytes) << key;
    }
    // The fixture's edge cases really are in it.
    EXPECT_EQ(files.at("/assets/empty.txt").size(), 0u);
    // More than 131072 bytes. If a file is removed from the folder, at() throws and the test
    // fails, so the edge cases cannot drop out unnoticed.
    EXPECT_GT(files.at("/assets/large-e5.js").size(), 2u * 64 * 1024);
    // Searches for a char on purpose: the literal "\0" would be read as an empty C string and
    // match at position 0.
    EXPECT_NE(files.at("/assets/all-bytes.bin").find('\0'), std::string::npos);
}

TEST(EmbeddedAssets, GetMatchesThePathExactly) {
    const EmbeddedAssetSet& assets = fixture_ui_assets();
    EXPECT_TRUE(assets.get("/index.html").has_value());
    // The lookup does no repair of its own: case, the leading "/" and a trailing "/" all count.
    // The tolerant spellings belong to resolve_asset_request.
    for (std::string_view miss : {"/Index.html", "index.html", "", "/", "/index.html/", "/assets/App-a1.js"}) {
        EXPECT_FALSE(assets.get(miss).has_value()) << miss;
    }
    EXPECT_EQ(assets.entry_page(), "/index.html");
}

TEST(EmbeddedAssets, ScriptHashesCoverEveryModuleInCaseInsensitiveNameOrder) {
    const auto files = fixture_files();
    std::vector<std::string> modules;
    for (const auto& [key, bytes] : files) {
        if (key.ends_with(".js")) modules.push_back(key);
    }
    // Compares file names without their folders. By plain bytes "Zeta-b2.js" would come first, as
    // 'Z' sorts before 'a'; lowered, it comes last.
    std::sort(modules.begin(), modules.end(), [](const std::string& a, const std::string& b) {
        return lower(fs::path(a).filename().string()) < lower(fs::path(b).filename().string());
    });
    // Spells the order out, so the hash check below cannot pass on a comparator that is wrong in
    // the same way as the generator.
    ASSERT_EQ(modules, (std::vector<std::string>{"/assets/alpha-c3.js", "/assets/app-a1.js", "/assets/large-e5.js",
                                                 "/assets/Zeta-b2.js"}));

    std::vector<std::string> expected;
    for (const std::string& module : modules) expected.push_back(sha256_hash_source(files.at(module)));

    const EmbeddedAssetSet& assets = fixture_ui_assets();
    // The hashes do not depend on the page: a second page and even one that is not in the set get
    // the same list.
    for (std::string_view page : {"/index.html", "/about.html", "/not-a-page.html"}) {
        const std::vector<std::string_view> hashes = assets.hashes_for_page(page);
        EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected) << page;
        // Eight characters for the opening quote and "sha256-", 44 for the base64 of 32 bytes, and
        // one closing quote make 53.
        for (std::string_view hash : hashes) EXPECT_EQ(hash.size(), 53u) << hash;
    }
}

// One request and its expected answer. The content type also selects the policy check: "text/html"
// expects a policy, any other type expects none.
struct ResolveCase {
    std::string_view request;
    std::string_view served;  // the fixture file whose bytes answer it
    std::string_view content_type;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class ResolveAssetRequest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAssetRequest, ServesTheFileWithItsTypeAndPolicyOnlyForPages) {
    const ResolveCase& c = GetParam();
    const EmbeddedAssetSet& assets = fixture_ui_assets();

    const std::optional<AssetResponse> response = resolve_asset_request(assets, c.request, kPolicy);

    ASSERT_TRUE(response.has_value());
    // relative_path() drops the leading "/". Joining an absolute path with operator/ would discard
    // the fixture folder and read from the file system root.
    EXPECT_EQ(response->body, read_file(kFixture / fs::path(c.served).relative_path()));
    EXPECT_EQ(response->content_type, c.content_type);
    if (c.content_type == "text/html") {
        // The script directive goes after the base policy, with the hashes in list order: "...;
        // script-src 'self' 'sha256-...' 'sha256-...'". A different order fails although a browser
        // would treat it the same.
        std::string policy = std::string(kPolicy) + "; script-src 'self'";
        for (std::string_view hash : assets.hashes_for_page(c.served)) policy += " " + std::string(hash);
        EXPECT_EQ(response->content_security_policy, policy);
    } else {
        EXPECT_FALSE(response->content_security_policy.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveAssetRequest,
    ::testing::Values(
        // The root in every spelling is the entry page.
        ResolveCase{"", "/index.html", "text/html"}, ResolveCase{"/", "/index.html", "text/html"},
        ResolveCase{"index.html", "/index.html", "text/html"}, ResolveCase{"/index.html", "/index.html", "text/html"},
        // Case matters, so this is a miss that ends at the entry page through the fallback.
        ResolveCase{"/Index.html", "/index.html", "text/html"},
        // A module that does not exist is answered with the entry page, not an error.
        ResolveCase{"/assets/x.js", "/index.html", "text/html"},
        // The ".html" and "/index.html" retries, with and without a trailing "/".
        ResolveCase{"/about", "/about.html", "text/html"}, ResolveCase{"/about/", "/about.html", "text/html"},
        ResolveCase{"/docs", "/docs/index.html", "text/html"}, ResolveCase{"/docs/", "/docs/index.html", "text/html"},
        // Query strings, fragments and doubled separators do not change the file.
        ResolveCase{"/assets/style.css?v=3#top", "/assets/style.css", "text/css"},
        ResolveCase{"//assets//./style.css", "/assets/style.css", "text/css"},
        ResolveCase{"/?page=1", "/index.html", "text/html"},
        // Content types by extension.
        ResolveCase{"/assets/app-a1.js", "/assets/app-a1.js", "text/javascript"},
        ResolveCase{"/assets/font.woff2", "/assets/font.woff2", "font/woff2"},
        ResolveCase{"/assets/icon.svg", "/assets/icon.svg", "image/svg+xml"},
        ResolveCase{"/assets/logo.png", "/assets/logo.png", "image/png"},
        ResolveCase{"/data/info.json", "/data/info.json", "application/json"},
        ResolveCase{"/assets/all-bytes.bin", "/assets/all-bytes.bin", "application/octet-stream"},
        ResolveCase{"/assets/empty.txt", "/assets/empty.txt", "application/octet-stream"}));

TEST(ResolveAssetRequestPolicy, AnEmptyBasePolicyGetsOnlyTheScriptDirective) {
    const EmbeddedAssetSet& assets = fixture_ui_assets();
    const std::optional<AssetResponse> response = resolve_asset_request(assets, "/", "");
    ASSERT_TRUE(response.has_value());
    ASSERT_TRUE(response->content_security_policy.has_value());
    // With nothing before it, the directive must start the text without the "; " that joins it to
    // a base policy.
    EXPECT_TRUE(response->content_security_policy->starts_with("script-src 'self' 'sha256-"))
        << *response->content_security_policy;
}

TEST(ResolveAssetRequestFailure, WithoutAnEntryPageAMissIsRefused) {
    // A set whose only record is a module, built from one of the fixture's real streams.
    const EmbeddedAssetSet& fixture = fixture_ui_assets();
    // Takes begin and end from two calls of list(), which works because both refer to the same
    // records.
    const auto module = std::find_if(fixture.list().begin(), fixture.list().end(),
                                     [](const AssetRecord& r) { return r.path == "/assets/alpha-c3.js"; });
    ASSERT_NE(module, fixture.list().end());
    const std::array<AssetRecord, 1> records{{{"/assets/alpha-c3.js", module->brotli}}};
    // Names an entry page that has no record, so the fallback itself ends in a miss.
    const EmbeddedAssetSet without_entry(records, {}, "/index.html");

    // Shows that the set can serve its one file, so the refusals below come from the absent entry
    // page and not from a bad record.
    EXPECT_TRUE(resolve_asset_request(without_entry, "/assets/alpha-c3.js", kPolicy).has_value());
    EXPECT_FALSE(resolve_asset_request(without_entry, "/", kPolicy).has_value());
    EXPECT_FALSE(resolve_asset_request(without_entry, "/assets/missing.js", kPolicy).has_value());
}

TEST(EmbeddedAssetsFailure, ADamagedStreamGivesNothing) {
    const EmbeddedAssetSet& fixture = fixture_ui_assets();
    const auto large = std::find_if(fixture.list().begin(), fixture.list().end(),
                                    [](const AssetRecord& r) { return r.path == "/assets/large-e5.js"; });
    ASSERT_NE(large, fixture.list().end());
    const std::span<const std::uint8_t> stream = large->brotli;

    std::vector<std::uint8_t> with_trailing_bytes(stream.begin(), stream.end());
    // A single byte after a complete stream must already cause a refusal, so decoding has to end
    // exactly at the end of the data.
    with_trailing_bytes.push_back(0);
    // A stream of zero bytes differs from an embedded empty file: "/assets/empty.txt" comes back
    // as an empty string, while "/empty.js" gives no value. The records only view their bytes, so
    // the vector above must outlive the set.
    const std::array<AssetRecord, 3> records{{
        {"/cut.js", stream.first(stream.size() / 2)},
        {"/trailing.js", with_trailing_bytes},
        {"/empty.js", {}},
    }};
    const EmbeddedAssetSet damaged(records, {}, "/index.html");

    EXPECT_FALSE(damaged.get("/cut.js").has_value());
    EXPECT_FALSE(damaged.get("/trailing.js").has_value());
    EXPECT_FALSE(damaged.get("/empty.js").has_value());
}

// Whatever the build embedded (the real front end or the fallback page) must be servable.
TEST(EmbeddedUiAssets, TheExecutablesOwnSetIsComplete) {
    const EmbeddedAssetSet& assets = embedded_ui_assets();
    ASSERT_TRUE(assets.get("/index.html").has_value());

    std::vector<std::string> expected_hashes;
    // The lowered name comes first so that sorting the pairs gives the order of the script hashes.
    // Equal names in different folders are ordered by hash.
    std::vector<std::pair<std::string, std::string>> modules;  // file name, hash source
    for (const AssetRecord& record : assets.list()) {
        ASSERT_TRUE(record.path.starts_with("/")) << record.path;
        const std::optional<std::string> plain = assets.get(record.path);
        ASSERT_TRUE(plain.has_value()) << record.path;
        if (record.path.ends_with(".js")) {
            // Hashes the decompressed bytes, because a browser checks the script text it receives
            // and not the stored stream.
            modules.emplace_back(lower(fs::path(record.path).filename().string()), sha256_hash_source(*plain));
        }
    }
    std::sort(modules.begin(), modules.end());
    for (const auto& [name, hash] : modules) expected_hashes.push_back(hash);
    const std::vector<std::string_view> hashes = assets.hashes_for_page("/index.html");
    EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected_hashes);

    const std::optional<AssetResponse> page = resolve_asset_request(assets, "", kPolicy);
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->body.find("<title>Quellorn</title>"), std::string::npos);
}

}  // namespace
}  // namespace quellorn::config
