// The registry file: the bundled one loads; each broken variant fails with its text.
#include <gtest/gtest.h>

#include "../pty/test_support.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::testing {
namespace {

using cli::CliRegistry;

// Exercises reading, checking and serving the CLI registry. Most tests start from the bundled
// file, parse it into a JSON value, change one detail and turn it back into text for
// parse_cli_registry, so that the change alone explains the outcome. Errors in the JSON or its
// shape carry the parse context, while broken registry rules are reported by their own text. The
// later tests cover failures to read the file and the JSON that get_json answers.
const std::filesystem::path kResources = QUELLORN_RESOURCE_DIR;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string and no
// error.
std::string bundled_text() {
    std::ifstream in(kResources / "cli-registry.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parse result is dereferenced unchecked, so the bundled file must be valid JSON. Each call
// parses anew, which lets a caller change its copy without touching the next one.
json::Value bundled_value() { return *json::parse(bundled_text()); }

// Returns a reference into the caller's value, so a set() through it edits that file in place. The
// index is not checked and must be below the number of entries.
json::Value& entry(json::Value& file, std::size_t i) { return file.as_object().at("entries").as_array()[i]; }

// A text that loads gives "(loaded)", so a broken variant that slips through shows up as a plain
// text mismatch.
std::string load_error(const std::string& text) {
    auto parsed = cli::parse_cli_registry(text);
    return parsed ? "(loaded)" : parsed.error().joined();
}

TEST(CliRegistryFile, TheBundledFileLoadsWithTheSevenIdsInOrder) {
    auto loaded = cli::load_cli_registry(kResources);
    ASSERT_TRUE(loaded) << loaded.error().joined();
    std::vector<std::string> ids;
    for (const auto& e : loaded->entries()) ids.push_back(e.id);
    // The order is compared as well as the set, since the registry keeps its entries in file
    // order.
    EXPECT_EQ(ids, (std::vector<std::string>{"claude", "codex", "opencode", "aider", "cline", "goose", "cursor"}));
    for (const auto& e : loaded->entries()) {
        // front() relies on the loader having refused an empty list. The loader does let an empty
        // name through, as a later test shows, so the bundled names are checked here.
        EXPECT_FALSE(e.detect_binaries.front().empty()) << e.id;
        // What detection runs: the version of a typical "--version" line.
        EXPECT_TRUE(e.version_cmd == std::vector<std::string>{"--version"}) << e.id;
    }
}

// One broken variant per check, each made from the bundled file.
TEST(CliRegistryFile, EachBrokenVariantFailsWithItsText) {
    struct Case {
        std::string what;
        std::function<void(json::Value&)> change;
        std::string error;
    };
    // Besides the texts, some rows break two rules at once to pin down the order of the checks:
    // schema version, then entry count, then the entries one after the other, each from its id
    // onwards.
    const Case cases[] = {
        {"schema 2 is reported before the count",
         [](json::Value& f) {
             // With version 2 and only six entries both checks would fail, and the version has to
             // be the one reported.
             f.set("schema_version", 2);
             f.as_object().at("entries").as_array().pop_back();
         },
         "cli-registry.json schema_version 2 unsupported (expected 1)"},
        {"six entries", [](json::Value& f) { f.as_object().at("entries").as_array().pop_back(); },
         "cli-registry.json must declare exactly 7 entries (found 6)"},
        {"eight entries",
         [](json::Value& f) {
             // The copy also duplicates an id, but the count is checked before any entry is looked
             // at.
             auto& list = f.as_object().at("entries").as_array();
             list.push_back(list.front());
         },
         "cli-registry.json must declare exactly 7 entries (found 8)"},
        {"an id in capitals", [](json::Value& f) { entry(f, 0).set("id", "Claude"); },
         "cli-registry.json entry id 'Claude' is not in the CLI_IDS allowlist"},
        {"a duplicated id", [](json::Value& f) { entry(f, 2).set("id", "codex"); },
         "cli-registry.json entry id 'codex' duplicated"},
        {"a blank display name (Unicode spaces)", [](json::Value& f) { entry(f, 1).set("display_name", " \u00a0\u3000 "); },
         "invalid registry entry 'codex': display_name is empty"},
        {"the first failing check of an entry wins",
         [](json::Value& f) {
             // Both fields of the same entry are broken; display_name is checked before
             // supported_models.
             entry(f, 1).set("display_name", "   ");
             entry(f, 1).set("supported_models", json::Array{});
         },
         "invalid registry entry 'codex': display_name is empty"},
        {"the first failing entry wins",
         [](json::Value& f) {
             // Entry 4 has an id outside the allowlist, yet entry 1 is reported. Ids are therefore
             // checked together with the rest of their entry and not in a pass of their own
             // beforehand.
             entry(f, 1).set("version_cmd", json::Array{});
             entry(f, 4).set("id", "nope");
         },
         "invalid registry entry 'codex': version_cmd must not be empty"},
        {"no executable names", [](json::Value& f) { entry(f, 3).set("detect_binaries", json::Array{}); },
         "invalid registry entry 'aider': detect_binaries must not be empty"},
        {"an expression that does not compile", [](json::Value& f) { entry(f, 0).set("version_regex", "(\\d+"); },
         "invalid registry entry 'claude': version_regex '(\\d+' is not valid: missing ): (\\d+"},
        {"single braces", [](json::Value& f) { entry(f, 0).set("default_invocation_template", "claude {cwd} {{model}}"); },
         "invalid registry entry 'claude': default_invocation_template must reference {cwd}"},
        {"no model placeholder", [](json::Value& f) { entry(f, 0).set("default_invocation_template", "claude {{cwd}}"); },
         "invalid registry entry 'claude': default_invocation_template must reference {model}"},
        {"no models", [](json::Value& f) { entry(f, 6).set("supported_models", json::Array{}); },
         "invalid registry entry 'cursor': supported_models must not be empty"},
        {"no capabilities", [](json::Value& f) { entry(f, 5).set("capabilities", json::Array{}); },
         "invalid registry entry 'goose': capabilities must not be empty"},
        {"a two-part version", [](json::Value& f) { entry(f, 0).set("min_version", "1.2"); },
         "invalid registry entry 'claude': min_version '1.2' must match X.Y.Z"},
        {"a leading v", [](json::Value& f) { entry(f, 0).set("min_version", "v1.2.3"); },
         "invalid registry entry 'claude': min_version 'v1.2.3' must match X.Y.Z"},
        {"a suffix", [](json::Value& f) { entry(f, 0).set("min_version", "1.2.3-beta"); },
         "invalid registry entry 'claude': min_version '1.2.3-beta' must match X.Y.Z"},
    };
    for (const auto& c : cases) {
        json::Value file = bundled_value();
        c.change(file);
        // Going back through text sends every variant down the same path as a real file.
        EXPECT_EQ(load_error(json::to_string(file)), c.error) << c.what;
    }
}

TEST(CliRegistryFile, WhatThePartLetsPassLoads) {
    json::Value file = bundled_value();
    // Leading zeros pass because only three dot-separated groups of digits are asked for.
    entry(file, 0).set("min_version", "01.002.3");
    entry(file, 0).set("display_name", " Claude Code ");
    // The lists must not be empty, but an empty string inside them is accepted.
    entry(file, 1).set("version_cmd", json::Array{json::Value("")});
    entry(file, 1).set("detect_binaries", json::Array{json::Value("")});
    // Unknown members are ignored, whereas an unknown capability name is an error.
    entry(file, 2).set("an_extra_member", 5);
    auto& caps = entry(file, 3).as_object().at("capabilities").as_array();
    caps.push_back(caps.front());
    auto parsed = cli::parse_cli_registry(json::to_string(file));
    ASSERT_TRUE(parsed) << parsed.error().joined();
    // Values are kept as written: the outer spaces are not trimmed, and the repeated capability is
    // still there as the last element.
    EXPECT_EQ(parsed->entries[0].display_name, " Claude Code ");
    EXPECT_EQ(parsed->entries[3].capabilities.front(), parsed->entries[3].capabilities.back());
}

TEST(CliRegistryFile, ReadingErrorsComeFromTheJsonReaderUnderTheParseContext) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The
    // remainder is left out of the comparison because it holds positions that depend on how the
    // text was written.
    auto starts = [](const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; };
    json::Value missing = bundled_value();
    entry(missing, 0).as_object().erase("homepage_url");
    EXPECT_TRUE(starts(load_error(json::to_string(missing)), "parse cli-registry.json: missing field `homepage_url` at line "))
        << load_error(json::to_string(missing));

    json::Value unknown = bundled_value();
    entry(unknown, 0).as_object().at("capabilities").as_array().push_back(json::Value("telepathy"));
    EXPECT_TRUE(starts(load_error(json::to_string(unknown)), "parse cli-registry.json: unknown variant `telepathy`"))
        << load_error(json::to_string(unknown));

    EXPECT_TRUE(starts(load_error(bundled_text() + " x"), "parse cli-registry.json: trailing characters at line "));
    // The empty entries list would fail the count check as well, but reading stops at the repeated
    // field before any rule is checked.
    const std::string twice = R"({"schema_version":1,"schema_version":1,"entries":[]})";
    EXPECT_TRUE(starts(load_error(twice), "parse cli-registry.json: duplicate field `schema_version`")) << load_error(twice);

    json::Value hint = bundled_value();
    entry(hint, 0).as_object().at("install_hint").as_object().erase("windows");
    EXPECT_TRUE(starts(load_error(json::to_string(hint)), "parse cli-registry.json: missing field `windows`"));
}

// A file, an entry and an install hint may each be an array of their values in field order.
TEST(CliRegistryFile, ThePositionalFormReadsLikeTheObjectForm) {
    const json::Value file = bundled_value();
    json::Array entries;
    for (const auto& e : file.find("entries")->as_array()) {
        const auto& o = e.as_object();
        const auto& h = o.at("install_hint");
        // Without names the position alone says which field a value belongs to, so this order must
        // follow the field order exactly: eleven values, the install hint last and itself an array
        // of macos, linux and windows.
        entries.emplace_back(json::Array{o.at("id"), o.at("display_name"), o.at("detect_binaries"), o.at("version_cmd"),
                                         o.at("version_regex"), o.at("default_invocation_template"),
                                         o.at("supported_models"), o.at("capabilities"), o.at("min_version"),
                                         o.at("homepage_url"),
                                         json::Array{*h.find("macos"), *h.find("linux"), *h.find("windows")}});
    }
    const json::Value positional(json::Array{json::Value(1), json::Value(std::move(entries))});
    auto from_array = cli::parse_cli_registry(json::to_string(positional));
    ASSERT_TRUE(from_array) << from_array.error().joined();
    auto from_object = cli::parse_cli_registry(bundled_text());
    ASSERT_TRUE(from_object);
    // Comparing the complete JSON covers every field at once, so two values swapped by the
    // positional reader would show.
    EXPECT_EQ(json::to_string(CliRegistry(*from_array).get_json(std::nullopt).value()),
              json::to_string(CliRegistry(*from_object).get_json(std::nullopt).value()));
}

TEST(CliRegistryFile, LoadFailuresNameTheStepAndThePath) {
    TempDir dir;
    EXPECT_EQ(cli::load_cli_registry(dir.path()).error().joined(),
              "read registry file " + (dir / "cli-registry.json").string() + ": No such file or directory");
    // The byte 0xFF never occurs in UTF-8. The failure is reported by the reading step and not
    // under the parse context, so the encoding is checked before the JSON is.
    write_file(dir / "cli-registry.json", "{\"schema_version\":1,\"entries\":[\"\xff\"]}");
    EXPECT_EQ(cli::load_cli_registry(dir.path()).error().joined(),
              "read registry file " + (dir / "cli-registry.json").string() + ": stream did not contain valid UTF-8");
    // The folder may itself arrive as an error. Its message is kept, and the step that failed is
    // put in front of it, outermost first.
    auto unresolved = cli::load_cli_registry(std::unexpected(std::string("no resource folder")));
    EXPECT_EQ(unresolved.error().messages,
              (std::vector<std::string>{"resolve cli-registry.json resource path", "no resource folder"}));
}

TEST(CliRegistryGet, AnswersTheWholeRegistryOrOneEntryAsAJsonValue) {
    auto registry = cli::load_cli_registry_file(kResources / "cli-registry.json");
    ASSERT_TRUE(registry);
    const std::string whole = json::to_string(registry->get_json(std::nullopt).value());
    // rfind at position 0 again tests the start: "entries" sorts before "schema_version", and
    // "capabilities" comes first within an entry.
    EXPECT_EQ(whole.rfind(R"({"entries":[{"capabilities":[)", 0), 0u) << "members in key order";
    EXPECT_NE(whole.find(R"(],"schema_version":1})"), std::string::npos);

    const std::string one = json::to_string(registry->get_json("codex").value());
    // Members come in alphabetical order, not in the field order of the file. The last piece needs
    // the x delimiter because its text contains a parenthesis followed by a quote, which would end
    // a plain raw string.
    EXPECT_EQ(one,
              R"({"capabilities":["code-gen","code-edit","refactor","test-gen","agentic","tool-use"],)"
              R"("default_invocation_template":"codex --model {{model}} --cd {{cwd}}","detect_binaries":["codex"],)"
              R"("display_name":"Codex","homepage_url":"https://github.com/openai/codex","id":"codex",)"
              R"("install_hint":{"linux":"npm install -g @openai/codex","macos":"brew install codex",)"
              R"("windows":"npm install -g @openai/codex"},"min_version":"0.1.0",)"
              R"("supported_models":["gpt-5-codex","gpt-5","o4-mini"],"version_cmd":["--version"],)"
              R"x("version_regex":"(\\d+\\.\\d+\\.\\d+)"})x");

    // The lookup is exact: no trimming, no case folding, and an empty id is simply not found. The
    // message quotes the id as given.
    for (const std::string id : {" claude", "CLAUDE", ""})
        EXPECT_EQ(registry->get_json(id).error(), "cli id '" + id + "' not found");
}

}  // namespace
}  // namespace quellorn::testing
