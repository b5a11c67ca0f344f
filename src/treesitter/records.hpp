// The records outline and go to definition answer with. Positions are 1-based
// lines and 1-based byte columns, as tree-sitter counts them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::treesitter {

enum class OutlineKind {
    Function,
    Method,
    Class,
    Struct,
    Interface,
    Enum,
    Type,
    Constant,
    Variable,
    Export,
    Module,
    Heading,
    Field,
    Other,
};
constexpr auto json_variants(json::Tag<OutlineKind>) {
    using enum OutlineKind;
    return json::variants<OutlineKind>({{"function", Function},
                                        {"method", Method},
                                        {"class", Class},
                                        {"struct", Struct},
                                        {"interface", Interface},
                                        {"enum", Enum},
                                        {"type", Type},
                                        {"constant", Constant},
                                        {"variable", Variable},
                                        {"export", Export},
                                        {"module", Module},
                                        {"heading", Heading},
                                        {"field", Field},
                                        {"other", Other}});
}

// One definition. The position is that of the whole definition (a C function
// starts at its return type), not that of its name.
struct OutlineItem {
    OutlineKind kind = OutlineKind::Other;
    std::string name;
    std::optional<std::string> detail;  // left out of the JSON when absent
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t end_line = 1;
    std::optional<std::string> parent;  // left out of the JSON when absent
    friend bool operator==(const OutlineItem&, const OutlineItem&) = default;
};

struct OutlineResult {
    std::string file;      // the path as the request that built it sent it
    std::string language;  // a language name, or "plain" for a file of no known language
    std::vector<OutlineItem> items;
    std::uint64_t parsed_ms = 0;
    friend bool operator==(const OutlineResult&, const OutlineResult&) = default;
};

// The answer of go to definition, tagged by `outcome`.
struct GotoDefinitionResult {
    enum class Outcome { Found, NotInFile, NotIdentifier, Unsupported };
    Outcome outcome = Outcome::NotIdentifier;
    std::uint32_t line = 0;       // Found
    std::uint32_t column = 0;     // Found
    std::string name;             // Found: the item's name; NotInFile: the identifier
    OutlineKind kind = OutlineKind::Other;  // Found

    static GotoDefinitionResult found(const OutlineItem& item) {
        return {Outcome::Found, item.line, item.column, item.name, item.kind};
    }
    static GotoDefinitionResult not_in_file(std::string identifier) {
        return {Outcome::NotInFile, 0, 0, std::move(identifier), OutlineKind::Other};
    }
    static GotoDefinitionResult not_identifier() { return {}; }
    static GotoDefinitionResult unsupported() {
        GotoDefinitionResult result;
        result.outcome = Outcome::Unsupported;
        return result;
    }
    friend bool operator==(const GotoDefinitionResult&, const GotoDefinitionResult&) = default;
};

void write_json(std::string& out, const OutlineItem& item);
void write_json(std::string& out, const OutlineResult& result);
// A shared outline (as the parse cache hands it out), written as the outline.
void write_json(std::string& out, const std::shared_ptr<const OutlineResult>& result);
void write_json(std::string& out, const GotoDefinitionResult& result);

}  // namespace quellorn::treesitter
