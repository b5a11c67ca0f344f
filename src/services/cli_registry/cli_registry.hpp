// The fixed list of the seven agent CLIs the program knows: how to find each on
// the machine, how to read its version, its models, what it can do and how to
// install it. Read once at start-up from the resource file "cli-registry.json",
// checked as a whole, and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/describe.hpp"
#include "json/value.hpp"

namespace quellorn::cli {

inline constexpr std::uint32_t kRegistrySchemaVersion = 1;
inline constexpr std::string_view kRegistryFileName = "cli-registry.json";

// The allowed ids, in this order.
inline constexpr std::array<std::string_view, 7> kCliIds = {"claude", "codex", "opencode", "aider",
                                                            "cline",  "goose", "cursor"};

enum class Capability { CodeGen, CodeEdit, Refactor, TestGen, DocGen, Chat, Agentic, ToolUse, Vision };

constexpr auto json_variants(json::Tag<Capability>) {
    return json::variants<Capability>({{"code-gen", Capability::CodeGen},
                                       {"code-edit", Capability::CodeEdit},
                                       {"refactor", Capability::Refactor},
                                       {"test-gen", Capability::TestGen},
                                       {"doc-gen", Capability::DocGen},
                                       {"chat", Capability::Chat},
                                       {"agentic", Capability::Agentic},
                                       {"tool-use", Capability::ToolUse},
                                       {"vision", Capability::Vision}});
}

struct CliInstallHint {
    std::string macos;
    std::string linux;
    std::string windows;
};

inline auto json_record(json::Tag<CliInstallHint>) {
    using T = CliInstallHint;
    return json::record("CliInstallHint", json::required("macos", &T::macos), json::required("linux", &T::linux),
                        json::required("windows", &T::windows));
}

struct CliRegistryEntry {
    std::string id;
    std::string display_name;
    std::vector<std::string> detect_binaries;  // looked for in this order; the first starts the agent
    std::vector<std::string> version_cmd;      // the version probe's arguments
    std::string version_regex;
    std::string default_invocation_template;   // holds "{{cwd}}" and "{{model}}"; shown as a hint only
    std::vector<std::string> supported_models;  // the first is the default choice
    std::vector<Capability> capabilities;
    std::string min_version;  // X.Y.Z
    std::string homepage_url;
    CliInstallHint install_hint;
};

inline auto json_record(json::Tag<CliRegistryEntry>) {
    using T = CliRegistryEntry;
    return json::record("CliRegistryEntry", json::required("id", &T::id),
                        json::required("display_name", &T::display_name),
                        json::required("detect_binaries", &T::detect_binaries),
                        json::required("version_cmd", &T::version_cmd),
                        json::required("version_regex", &T::version_regex),
                        json::required("default_invocation_template", &T::default_invocation_template),
                        json::required("supported_models", &T::supported_models),
                        json::required("capabilities", &T::capabilities),
                        json::required("min_version", &T::min_version),
                        json::required("homepage_url", &T::homepage_url),
                        json::required("install_hint", &T::install_hint));
}

struct CliRegistryFile {
    std::uint32_t schema_version = 0;
    std::vector<CliRegistryEntry> entries;  // file order, which is the order the page shows
};

inline auto json_record(json::Tag<CliRegistryFile>) {
    using T = CliRegistryFile;
    return json::record("CliRegistryFile", json::required("schema_version", &T::schema_version),
                        json::required("entries", &T::entries));
}

// A failed load: the outermost message first, each wrapping the next, as the
// start-up dialog shows them joined by ": ".
struct [[nodiscard]] RegistryLoadError {
    std::vector<std::string> messages;
    std::string joined() const;
};

class CliRegistry {
public:
    explicit CliRegistry(CliRegistryFile file) : file_(std::move(file)) {}

    const std::vector<CliRegistryEntry>& entries() const { return file_.entries; }
    // The entry whose id is exactly `id` (no trimming, case counts), or nullptr.
    const CliRegistryEntry* find(std::string_view id) const;

    // cli_registry_get: the whole registry (id none) or one entry, as a JSON value
    // (so its members come out in key order); an unknown id is the plain text
    // "cli id '<id>' not found".
    [[nodiscard]] std::expected<json::Value, std::string> get_json(const std::optional<std::string>& id) const;

private:
    CliRegistryFile file_;
};

json::Value entry_to_json_value(const CliRegistryEntry& entry);

// Parses and checks the file's text (steps 3 to 7 of the load).
[[nodiscard]] std::expected<CliRegistryFile, RegistryLoadError> parse_cli_registry(std::string_view text);

// Reads, parses and checks the file at `path`.
[[nodiscard]] std::expected<CliRegistry, RegistryLoadError> load_cli_registry_file(const std::filesystem::path& path);

// The whole load from the program's resource folder (the folder that holds
// kRegistryFileName), or the resolver's error when it could not be found.
[[nodiscard]]
std::expected<CliRegistry, RegistryLoadError> load_cli_registry(
    const std::expected<std::filesystem::path, std::string>& resource_dir);

}  // namespace quellorn::cli
