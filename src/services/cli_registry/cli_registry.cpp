/*
 * Turns the registry's JSON text into checked, read-only entries and writes them back out as JSON
 * values. Loading runs from folder to path to text to parsed file, and a CliRegistry is built by
 * the loaders only after every check has passed, so callers need not repeat them. Each stage stops
 * at its first failure and returns a list of messages, outermost first, to which an outer stage
 * may add its own context. Lookups scan the entries in file order.
 */
#include "services/cli_registry/cli_registry.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <set>

#include "json/decode.hpp"
#include "util/text.hpp"
#include "util/text_file.hpp"

namespace quellorn::cli {

namespace {

RegistryLoadError fail(std::string message) { return RegistryLoadError{{std::move(message)}}; }

// Puts the context in front, so the list reads from the general to the particular when joined.
RegistryLoadError within(std::string outer, RegistryLoadError inner) {
    inner.messages.insert(inner.messages.begin(), std::move(outer));
    return inner;
}


RE2::Options engine_options() {
    RE2::Options options;
    // RE2 would otherwise write a bad pattern to the log itself; here the failure is returned to
    // the caller through ok() and error().
    options.set_log_errors(false);
    return options;
}

// The checks of one entry after its id, in order; the first failure is reported.
std::optional<RegistryLoadError> entry_error(const CliRegistryEntry& entry) {
    // Trimming is only for the test: a name of nothing but spaces is refused, while an accepted
    // name keeps its surrounding spaces.
    if (util::trim(entry.display_name).empty()) return fail("display_name is empty");
    if (entry.detect_binaries.empty()) return fail("detect_binaries must not be empty");
    if (entry.version_cmd.empty()) return fail("version_cmd must not be empty");
    // Compiled only to prove that the pattern is valid; the entry keeps the text, and whoever uses
    // it must compile it again.
    RE2 expression(entry.version_regex, engine_options());
    if (!expression.ok())
        return RegistryLoadError{{"version_regex '" + entry.version_regex + "' is not valid", expression.error()}};
    if (entry.default_invocation_template.find("{{cwd}}") == std::string::npos)
        return fail("default_invocation_template must reference {cwd}");
    if (entry.default_invocation_template.find("{{model}}") == std::string::npos)
        return fail("default_invocation_template must reference {model}");
    if (entry.supported_models.empty()) return fail("supported_models must not be empty");
    if (entry.capabilities.empty()) return fail("capabilities must not be empty");
    // Static, so it is compiled once for all entries. "1.20.3" passes; "1.20", "v1.20.3" and
    // "1.20.3-beta" do not.
    static const RE2 kVersionPattern(R"(^\d+\.\d+\.\d+$)", engine_options());
    if (!RE2::FullMatch(entry.min_version, kVersionPattern))
        return fail("min_version '" + entry.min_version + "' must match X.Y.Z");
    return std::nullopt;
}

json::Value strings(const std::vector<std::string>& list) {
    json::Array array;
    array.reserve(list.size());
    for (const auto& item : list) array.emplace_back(item);
    return json::Value(std::move(array));
}

}  // namespace

std::string RegistryLoadError::joined() const {
    std::string out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The separator goes between messages only: {"a", "b", "c"} gives "a: b: c", a single
        // message stays bare and an empty list gives an empty string.
        if (i > 0) out += ": ";
        out += messages[i];
    }
    return out;
}

const CliRegistryEntry* CliRegistry::find(std::string_view id) const {
    // The pointer leads into the registry's own vector, so it must not be used after the registry
    // is gone.
    for (const auto& entry : file_.entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

json::Value entry_to_json_value(const CliRegistryEntry& entry) {
    json::Array capabilities;
    // Capabilities go out under the names in the json_variants table, the same ones the parser
    // accepts, so a renamed variant changes both directions.
    for (Capability c : entry.capabilities) capabilities.emplace_back(json::name_of(c));
    json::Object hint;
    hint.emplace("macos", entry.install_hint.macos);
    hint.emplace("linux", entry.install_hint.linux);
    hint.emplace("windows", entry.install_hint.windows);
    json::Object object;
    object.emplace("id", entry.id);
    object.emplace("display_name", entry.display_name);
    object.emplace("detect_binaries", strings(entry.detect_binaries));
    object.emplace("version_cmd", strings(entry.version_cmd));
    object.emplace("version_regex", entry.version_regex);
    object.emplace("default_invocation_template", entry.default_invocation_template);
    object.emplace("supported_models", strings(entry.supported_models));
    object.emplace("capabilities", json::Value(std::move(capabilities)));
    object.emplace("min_version", entry.min_version);
    object.emplace("homepage_url", entry.homepage_url);
    object.emplace("install_hint", json::Value(std::move(hint)));
    return json::Value(std::move(object));
}

std::expected<json::Value, std::string> CliRegistry::get_json(const std::optional<std::string>& id) const {
    // No id asks for the whole file in the shape it was read in, with schema_version and entries.
    // An id, even an empty one, is looked up and answers a bare entry without that wrapper.
    if (!id) {
        json::Array entries;
        for (const auto& entry : file_.entries) entries.push_back(entry_to_json_value(entry));
        json::Object whole;
        whole.emplace("schema_version", file_.schema_version);
        whole.emplace("entries", json::Value(std::move(entries)));
        return json::Value(std::move(whole));
    }
    const CliRegistryEntry* entry = find(*id);
    if (entry == nullptr) return std::unexpected("cli id '" + *id + "' not found");
    return entry_to_json_value(*entry);
}

std::expected<CliRegistryFile, RegistryLoadError> parse_cli_registry(std::string_view text) {
    auto parsed = json::read_text<CliRegistryFile>(text);
    if (!parsed) return std::unexpected(RegistryLoadError{{"parse cli-registry.json", parsed.error().to_string()}});
    CliRegistryFile& file = *parsed;
    // The version is tested before the contents, so a file of another schema is reported as such
    // and not as a wrong count or a bad entry.
    if (file.schema_version != kRegistrySchemaVersion)
        return std::unexpected(fail("cli-registry.json schema_version " + std::to_string(file.schema_version) +
                                    " unsupported (expected " + std::to_string(kRegistrySchemaVersion) + ")"));
    // The count, the allowlist and the duplicate test work together: seven entries, each with an
    // allowed id and none repeated, must cover every id in kCliIds once. Dropping one test would
    // let an id go missing unnoticed. Adding a CLI means changing kCliIds and the resource file
    // together. The order of the entries is not checked.
    if (file.entries.size() != kCliIds.size())
        return std::unexpected(fail("cli-registry.json must declare exactly " + std::to_string(kCliIds.size()) +
                                    " entries (found " + std::to_string(file.entries.size()) + ")"));
    std::set<std::string> seen;
    for (const auto& entry : file.entries) {
        if (std::find(kCliIds.begin(), kCliIds.end(), entry.id) == kCliIds.end())
            return std::unexpected(fail("cli-registry.json entry id '" + entry.id + "' is not in the CLI_IDS allowlist"));
        // insert reports false in second when the id was already there, so the later of two equal
        // entries is the one refused.
        if (!seen.insert(entry.id).second)
            return std::unexpected(fail("cli-registry.json entry id '" + entry.id + "' duplicated"));
        // An entry with no models gives "invalid registry entry 'aider': supported_models must not
        // be empty" once joined.
        if (auto error = entry_error(entry))
            return std::unexpected(within("invalid registry entry '" + entry.id + "'", std::move(*error)));
    }
    // file is a reference into parsed, so without the move the whole list would be copied.
    return std::move(file);
}

std::expected<CliRegistry, RegistryLoadError> load_cli_registry_file(const std::filesystem::path& path) {
    auto text = util::read_utf8_file(path);
    if (!text) return std::unexpected(RegistryLoadError{{"read registry file " + path.string(), text.error()}});
    auto file = parse_cli_registry(*text);
    // Parse and check errors pass through unchanged, as their messages already name the file or
    // the entry; only a read error gets the path added.
    if (!file) return std::unexpected(std::move(file.error()));
    return CliRegistry(std::move(*file));
}

std::expected<CliRegistry, RegistryLoadError> load_cli_registry(
    const std::expected<std::filesystem::path, std::string>& resource_dir) {
    // The folder arrives as a result, so a failed lookup by the caller becomes an ordinary load
    // error with its reason as the inner message.
    if (!resource_dir)
        return std::unexpected(RegistryLoadError{{"resolve cli-registry.json resource path", resource_dir.error()}});
    return load_cli_registry_file(*resource_dir / kRegistryFileName);
}

}  // namespace quellorn::cli
