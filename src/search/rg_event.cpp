/*
 * Decodes one line of ripgrep's JSON output into an RgEvent. Codec<RgEvent>::from_text opens the
 * object or array and hands over to the function for that form; both turn the tag into an index
 * into kTags, and content_by_tag picks the record type to read from it. Content is read straight
 * from the text when the tag is already known, and otherwise held as a Value until the object has
 * closed. Errors are passed up through std::expected, and the first one ends the reading.
 */
#include "search/rg_event.hpp"

#include <array>
#include <optional>

namespace quellorn::json {
namespace {

using search::RgEvent;

// A tag's position here is its number in content_by_tag, so the two must change together: moving
// "end" from place 3 would have its data read as another record.
constexpr std::array<std::string_view, 5> kTags = {"begin", "match", "context", "end", "summary"};

std::expected<std::size_t, std::string> tag_index(std::string_view tag) {
    for (std::size_t i = 0; i < kTags.size(); ++i)
        if (kTags[i] == tag) return i;
    // An event type outside the list is an error, not an event to pass over, so its whole line
    // fails to read.
    return std::unexpected(unknown_variant(tag, kTags));
}

template <class T>
std::expected<RgEvent, std::string> content_from_value(const Value& v) {
    // The data was already parsed into a Value by now, so nothing has to be read past, unlike in
    // content_from_text.
    if constexpr (std::is_same_v<T, search::SummaryData>) {
        return RgEvent(search::SummaryData{});
    } else {
        auto data = Codec<T>::from_value(v);
        if (!data) return std::unexpected(std::move(data.error()));
        return RgEvent(std::move(*data));
    }
}

template <class T>
std::expected<RgEvent, ParseError> content_from_text(TextReader& r) {
    if constexpr (std::is_same_v<T, search::SummaryData>) {
        // The data must still be consumed though nothing of it is kept, since the reader has to
        // stand behind it before the rest of the object or array can be read.
        if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
        return RgEvent(search::SummaryData{});
    } else {
        auto data = Codec<T>::from_text(r);
        if (!data) return std::unexpected(std::move(data.error()));
        return RgEvent(std::move(*data));
    }
}

// The content of the event with tag number `index`, read by `read<T>`.
template <class Out, class Read>
Out content_by_tag(std::size_t index, Read&& read) {
    switch (index) {
        case 0: return read.template operator()<search::BeginData>();
        case 1: return read.template operator()<search::MatchData>();
        case 2: return read.template operator()<search::ContextData>();
        case 3: return read.template operator()<search::EndData>();
        // Stands for index 4, "summary": tag_index gives no number above that.
        default: return read.template operator()<search::SummaryData>();
    }
}

std::expected<std::size_t, ParseError> read_tag(TextReader& r) {
    if (r.peek() != '"') return std::unexpected(detail::text_invalid_type(r, "variant identifier"));
    auto name = r.read_string();
    if (!name) return std::unexpected(std::move(name.error()));
    auto index = tag_index(*name);
    if (!index) return std::unexpected(r.error(std::move(index.error())));
    return *index;
}

// The key of an object's next member (the reader then stands before its colon),
// or nothing once "}" closed the object.
std::expected<std::optional<std::string>, ParseError> next_key(TextReader& r, bool& first) {
    auto more = r.next_member(first);
    if (!more) return std::unexpected(std::move(more.error()));
    // Two layers of result: an error is the outer expected without a value, the object's end is an
    // expected holding an empty optional. Callers must test them in that order.
    if (!*more) return std::nullopt;
    auto key = r.read_string();
    if (!key) return std::unexpected(std::move(key.error()));
    return std::move(*key);
}

std::expected<RgEvent, ParseError> event_from_text_object(TextReader& r) {
    std::optional<std::size_t> tag;
    std::optional<RgEvent> content;    // read once the tag was known
    std::optional<Value> early_data;  // `data` before `type`: decoded after the object
    bool seen_data = false;
    for (bool first = true;;) {
        auto member = next_key(r, first);
        if (!member) return std::unexpected(std::move(member.error()));
        if (!*member) break;
        const std::string& key = **member;
        if (key == "type") {
            // The second "type" is refused before its value is read, so a tag that may already
            // have decided how `data` was read cannot change.
            if (tag) return std::unexpected(r.error(duplicate_field("type")));
            if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
            auto index = read_tag(r);
            if (!index) return std::unexpected(std::move(index.error()));
            tag = *index;
        } else if (key == "data") {
            if (seen_data) return std::unexpected(r.error(duplicate_field("data")));
            // Kept apart from `content` and `early_data`, because either of the two may be the one
            // filled; this flag covers both for the duplicate and the missing check.
            seen_data = true;
            if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
            if (tag) {
                auto read = content_by_tag<std::expected<RgEvent, ParseError>>(
                    *tag, [&]<class T>() { return content_from_text<T>(r); });
                if (!read) return std::unexpected(std::move(read.error()));
                content = std::move(*read);
            } else {
                // Without the tag the record type is unknown, so the data is kept as a generic
                // value. This costs an extra step, taken only when `data` comes first.
                auto value = r.read_value();
                if (!value) return std::unexpected(std::move(value.error()));
                early_data = std::move(*value);
            }
        } else {
            // Unknown members are read over, so additional keys beside `type` and `data` do not
            // make a line fail.
            if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
            if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
        }
    }
    // Checked before `data`, so an empty object is reported as lacking "type".
    if (!tag) return std::unexpected(r.error(missing_field("type")));
    if (!seen_data) return std::unexpected(r.error(missing_field("data")));
    if (content) return std::move(*content);
    // Reached only when `data` came before `type`, so early_data is set:
    // {"data":{...},"type":"end"} stores the value, learns tag 3, then decodes EndData here.
    auto decoded = content_by_tag<std::expected<RgEvent, std::string>>(
        *tag, [&]<class T>() { return content_from_value<T>(*early_data); });
    // from_value errors carry no position; the reader adds its own, which by now is after the
    // object and not at the faulty member.
    if (!decoded) return std::unexpected(r.error(std::move(decoded.error())));
    return std::move(*decoded);
}

std::expected<RgEvent, ParseError> event_from_text_array(TextReader& r) {
    bool first = true;
    auto more = r.next_element(first);
    if (!more) return std::unexpected(std::move(more.error()));
    // The number is how many elements were found: [] reports 0 here, and ["end"] reports 1 below.
    if (!*more) return std::unexpected(r.error(invalid_length(0, Codec<RgEvent>::expecting())));
    auto tag = read_tag(r);
    if (!tag) return std::unexpected(std::move(tag.error()));
    more = r.next_element(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::unexpected(r.error(invalid_length(1, Codec<RgEvent>::expecting())));
    auto content = content_by_tag<std::expected<RgEvent, ParseError>>(
        *tag, [&]<class T>() { return content_from_text<T>(r); });
    if (!content) return content;
    if (auto close = r.close_array(); !close) return std::unexpected(std::move(close.error()));
    return content;
}

}  // namespace

std::expected<search::TextOrBytes, std::string> Codec<search::TextOrBytes>::from_value(const Value& v) {
    if (v.is_object()) {
        // A "text" that is not a string does not end the search: {"text":null,"bytes":"QQ=="}
        // still gives the bytes form.
        if (const Value* text = v.find("text"); text != nullptr && text->is_string())
            return search::TextOrBytes{true, text->as_string()};
        if (const Value* bytes = v.find("bytes"); bytes != nullptr && bytes->is_string())
            return search::TextOrBytes{false, bytes->as_string()};
    }
    return std::unexpected(std::string("data did not match any variant of untagged enum TextOrBytes"));
}

std::expected<search::TextOrBytes, ParseError> Codec<search::TextOrBytes>::from_text(TextReader& r) {
    // Read in place rather than through a value: every path and line of the
    // stream comes this way. As with a value, a repeated key keeps its last value
    // and "text" wins over "bytes".
    std::optional<std::string> text, bytes;
    bool object = r.peek() == '{';
    if (!object) {
        // The wrong kind of value is read over before it is refused, so if the reader fails inside
        // it, that error is answered instead of the mismatch below.
        if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
    } else {
        if (auto open = r.enter(); !open) return std::unexpected(std::move(open.error()));
        for (bool first = true;;) {
            auto member = next_key(r, first);
            if (!member) return std::unexpected(std::move(member.error()));
            if (!*member) break;
            if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
            const std::string& key = **member;
            std::optional<std::string>* slot = key == "text" ? &text : key == "bytes" ? &bytes : nullptr;
            if (slot != nullptr && r.peek() == '"') {
                auto read = r.read_string();
                if (!read) return std::unexpected(std::move(read.error()));
                *slot = std::move(*read);
                continue;
            }
            // A later value that is not a string clears an earlier one, so the last still decides:
            // {"text":"a","text":1} leaves no text and, without "bytes", is a mismatch.
            if (slot != nullptr) slot->reset();
            if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
        }
    }
    // Decided only after the whole object was read, so the order of the two keys makes no
    // difference.
    if (text) return search::TextOrBytes{true, std::move(*text)};
    if (bytes) return search::TextOrBytes{false, std::move(*bytes)};
    return std::unexpected(r.error("data did not match any variant of untagged enum TextOrBytes"));
}

std::expected<RgEvent, ParseError> Codec<RgEvent>::from_text(TextReader& r) {
    // Kept in a variable because the form is needed again after enter() has opened the value.
    const int c = r.peek();
    if (c != '{' && c != '[') return std::unexpected(detail::text_invalid_type(r, expecting()));
    if (auto open = r.enter(); !open) return std::unexpected(std::move(open.error()));
    if (c == '{') return event_from_text_object(r);
    return event_from_text_array(r);
}

}  // namespace quellorn::json

namespace quellorn::search {

std::expected<RgEvent, json::ParseError> rg_event_from_str(std::string_view line) {
    return json::read_text<RgEvent>(line);
}

}  // namespace quellorn::search
