/*
 * Writes outline and go to definition answers as JSON, with one object writer per record that is
 * closed by end().
 */
#include "treesitter/records.hpp"

#include "json/writer.hpp"

namespace quellorn::treesitter {

void write_json(std::string& out, const OutlineItem& item) {
    json::ObjectWriter w(out);
    // extract_outline sets neither `detail` nor `parent`, so its items are written without them.
    w.field("kind", item.kind)
        .field("name", item.name)
        .field_if("detail", item.detail)
        .field("line", item.line)
        .field("column", item.column)
        .field("end_line", item.end_line)
        .field_if("parent", item.parent);
    w.end();
}

void write_json(std::string& out, const OutlineResult& result) {
    json::ObjectWriter w(out);
    w.field("file", result.file)
        .field("language", result.language)
        .field("items", result.items)
        .field("parsed_ms", result.parsed_ms);
    w.end();
}

// The pointer must not be null; outline_file gives a non-null one whenever it succeeds.
void write_json(std::string& out, const std::shared_ptr<const OutlineResult>& result) { write_json(out, *result); }

void write_json(std::string& out, const GotoDefinitionResult& result) {
    using Outcome = GotoDefinitionResult::Outcome;
    json::ObjectWriter w(out);
    // `outcome` tells the reader which other fields to expect: a position comes only with Found,
    // and NotInFile writes `name` under the key `identifier`. There is no default case, so a new
    // Outcome without its own case would be written without an `outcome` field.
    switch (result.outcome) {
        case Outcome::Found:
            w.field("outcome", "found")
                .field("line", result.line)
                .field("column", result.column)
                .field("name", result.name)
                .field("kind", result.kind);
            break;
        case Outcome::NotInFile: w.field("outcome", "not_in_file").field("identifier", result.name); break;
        case Outcome::NotIdentifier: w.field("outcome", "not_identifier"); break;
        case Outcome::Unsupported: w.field("outcome", "unsupported"); break;
    }
    w.end();
}

}  // namespace quellorn::treesitter
