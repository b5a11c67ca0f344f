// Typed reading on both roads: the reason texts of every error kind, which
// error wins when several apply, and the three places where the roads differ.
#include "json/decode.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "json/arguments.hpp"
#include "json/reader.hpp"
#include "test_records.hpp"

namespace quellorn::test {
namespace {

// One type, read along both roads. Both functions flatten the outcome to a string, so a single
// table can hold cases for unrelated types and compare them with one kind of check. The record
// that was read is thrown away; the tests after the table look at the members.
struct Road {
    // Takes a value that is already parsed, so the reason comes without a position.
    std::function<std::string(const json::Value&)> value;  // "" when it reads
    std::function<std::string(std::string_view)> text;     // "" when it reads; the message with its position
};

// Builds the pair of readers for T. Neither lambda captures anything, so a Road can be copied and
// kept for the whole run.
template <class T>
Road road() {
    return {[](const json::Value& v) {
                // decode() fails with a plain string, which is the reason itself.
                auto r = json::decode<T>(v);
                return r ? std::string() : r.error();
            },
            [](std::string_view text) {
                // read_text() fails with an error object, and to_string() gives its message
                // together with the line and column.
                auto r = json::read_text<T>(text);
                return r ? std::string() : r.error().to_string();
            }};
}

// Finds the readers by the type name used in the case table. The keys are views of string
// literals, so they stay valid as long as the static map does. A type used in kCases needs an
// entry here, since the lookup goes through at(), which throws for an unknown name.
const std::map<std::string_view, Road>& roads() {
    // Built once, on the first call. json::Usize stands beside std::uint64_t as a type of its own,
    // and its reasons name usize.
    static const std::map<std::string_view, Road> kRoads = {
        {"CreateTaskInput", road<CreateTaskInput>()},
        {"UpdateTaskInput", road<UpdateTaskInput>()},
        {"AcceptanceCriterion[]", road<std::vector<AcceptanceCriterion>>()},
        {"SpawnOpts", road<SpawnOpts>()},
        {"RgOpts", road<RgOpts>()},
        {"LogOpts", road<LogOpts>()},
        {"DiffOpts", road<DiffOpts>()},
        {"DiffSide", road<DiffSide>()},
        {"ReplacePaneTabsInput", road<ReplacePaneTabsInput>()},
        {"GraphLayoutPoint", road<GraphLayoutPoint>()},
        {"BeginData", road<BeginData>()},
        {"Keybinding[]", road<std::vector<Keybinding>>()},
        {"string", road<std::string>()},
        {"bool", road<bool>()},
        {"u8", road<std::uint8_t>()},
        {"u16", road<std::uint16_t>()},
        {"u32", road<std::uint32_t>()},
        {"u64", road<std::uint64_t>()},
        {"usize", road<json::Usize>()},
        {"i32", road<std::int32_t>()},
        {"i64", road<std::int64_t>()},
        {"f64", road<double>()},
        {"optional u32", road<std::optional<std::uint32_t>>()},
        {"string[]", road<std::vector<std::string>>()},
        {"map", road<std::map<std::string, std::string>>()},
        {"value", road<json::Value>()},
    };
    return kRoads;
}

struct Case {
    // A key of roads().
    const char* type;
    // May be text that is not JSON, such as [5,"b","f",] with its trailing comma. Then error must
    // be empty, because the value road never runs.
    const char* json;
    const char* error;  // the value road's reason; "" when the value reads
    // The text road's full error when it differs from `error` plus a position;
    // nullptr when only the position is added.
    const char* text_error = nullptr;
};

// The required members of SpawnOpts without the braces, so a test can put "{" in front, add a
// member such as "args":null and close the object itself. The members that may be left out, args
// and env, are not in it.
constexpr const char* kSpawn = R"("hive_id":"h","cmd":"c","cwd":"/w","cols":80,"rows":24)";

// Every reason template, with the examples the records are known by.
const Case kCases[] = {
    // Object form: unknown members skipped, names matched exactly.
    {"CreateTaskInput", R"({"title":"x","title2":1,"Title":[2]})", ""},
    {"CreateTaskInput", R"({})", "missing field `title`", "missing field `title` at line 1 column 2"},
    {"CreateTaskInput", R"({"Title":"x"})", "missing field `title`"},
    {"CreateTaskInput", R"({"title":"x","hive_id":null,"id":null})", ""},
    {"CreateTaskInput", R"({"title":"x","status":null})", "invalid type: null, expected a string"},
    {"CreateTaskInput", R"({"title":"x","deps":null})", "invalid type: null, expected a sequence"},
    {"CreateTaskInput", R"({"title":"","hive_id":"","status":"later","priority":"urgent"})", ""},
    // Two bad members: key order on the value road, document order on the text road.
    {"CreateTaskInput",
     R"({"title":7,"status":1})",
     "invalid type: integer `1`, expected a string",
     "invalid type: integer `7`, expected a string at line 1 column 10"},
    {"CreateTaskInput",
     R"({"title":5,"tags":"x"})",
     R"(invalid type: string "x", expected a sequence)",
     "invalid type: integer `5`, expected a string at line 1 column 10"},
    {"RgOpts",
     R"({"searchId":1,"caseInsensitive":2})",
     "invalid type: integer `2`, expected a boolean",
     "invalid type: integer `1`, expected a string at line 1 column 13"},
    // A type error is reported before a missing member.
    {"SpawnOpts", R"({"cmd":5})", "invalid type: integer `5`, expected a string"},
    {"SpawnOpts", R"({"cmd":"c"})", "missing field `hive_id`"},
    // Not an object or array.
    {"CreateTaskInput", "null", "invalid type: null, expected struct CreateTaskInput"},
    {"CreateTaskInput", R"("abc")", R"(invalid type: string "abc", expected struct CreateTaskInput)"},
    {"CreateTaskInput", "5", "invalid type: integer `5`, expected struct CreateTaskInput"},
    // Positional form: the count is the first member that may not be left off.
    {"CreateTaskInput", R"(["t1",null,null,"Fix login"])", ""},
    {"CreateTaskInput",
     "[]",
     "invalid length 3, expected struct CreateTaskInput with 13 elements",
     "invalid length 3, expected struct CreateTaskInput with 13 elements at line 1 column 2"},
    {"CreateTaskInput", R"(["t1",null,null])", "invalid length 3, expected struct CreateTaskInput with 13 elements"},
    {"CreateTaskInput", "[5]", "invalid type: integer `5`, expected a string"},
    {"CreateTaskInput",
     R"([null,null,null,"t","","backlog","medium",[],null,null,[],[],null,"extra"])",
     "invalid length 14, expected fewer elements in array",
     "trailing characters at line 1 column 67"},
    {"UpdateTaskInput", R"(["id",null,null,null,null,null,null,null,null,null])", ""},
    {"UpdateTaskInput",
     R"(["id",null,null,null,null,null,null,null,null])",
     "invalid length 9, expected struct UpdateTaskInput with 11 elements"},
    {"UpdateTaskInput", R"(["id"])", "invalid length 1, expected struct UpdateTaskInput with 11 elements"},
    {"SpawnOpts", R"(["h","c"])", "invalid length 3, expected struct SpawnOpts with 7 elements"},
    {"SpawnOpts", R"(["h","c",[],"/w"])", "invalid length 5, expected struct SpawnOpts with 7 elements"},
    {"SpawnOpts", R"(["h","c",[],"/w",{},80])", "invalid length 6, expected struct SpawnOpts with 7 elements"},
    {"SpawnOpts", R"(["h","c",[],"/w",{},80,24])", ""},
    {"RgOpts", R"(["s","p","r"])", "invalid length 8, expected struct RgOpts with 13 elements"},
    {"RgOpts", R"(["s","p","r",false,true,false,[],["*.rs"],null])", ""},
    {"BeginData", "[]", "invalid length 0, expected struct BeginData with 1 element"},
    {"LogOpts", "[]", ""},
    {"LogOpts",
     R"([5,"b","f",1])",
     "invalid length 4, expected fewer elements in array",
     "trailing characters at line 1 column 12"},
    {"LogOpts", R"([5,"b","f",])", "", "trailing comma at line 1 column 12"},
    // Lists of records: each element in either form; the first bad element fails the list.
    {"ReplacePaneTabsInput",
     R"({"pane_id":"p","tabs":[["a",0,true],{"file_path":"b","tab_order":1,"is_active":false}]})",
     ""},
    {"ReplacePaneTabsInput", R"(["p"])", "invalid length 1, expected struct ReplacePaneTabsInput with 2 elements"},
    {"ReplacePaneTabsInput",
     R"(["p",[],3])",
     "invalid length 3, expected fewer elements in array",
     "trailing characters at line 1 column 9"},
    {"ReplacePaneTabsInput",
     R"({"pane_id":"p","tabs":{}})",
     "invalid type: map, expected a sequence",
     "invalid type: map, expected a sequence at line 1 column 22"},
    {"ReplacePaneTabsInput",
     R"({"pane_id":"p","tabs":[{"file_path":"a","tab_order":2.0,"is_active":true}]})",
     "invalid type: floating point `2.0`, expected i64"},
    {"AcceptanceCriterion[]", R"([{"text":"builds"},["tests pass",true],["docs"]])", ""},
    {"AcceptanceCriterion[]", R"([{"done":true}])", "missing field `text`", "missing field `text` at line 1 column 14"},
    {"AcceptanceCriterion[]",
     "[[]]",
     "invalid length 0, expected struct AcceptanceCriterion with 2 elements",
     "invalid length 0, expected struct AcceptanceCriterion with 2 elements at line 1 column 3"},
    {"AcceptanceCriterion[]",
     R"([["a",true,1]])",
     "invalid length 3, expected fewer elements in array",
     "trailing characters at line 1 column 12"},
    {"AcceptanceCriterion[]", R"([{"text":"a","done":null}])", "invalid type: null, expected a boolean"},
    {"AcceptanceCriterion[]", R"([{"text":"a","note":5}])", ""},
    {"AcceptanceCriterion[]", R"(["builds"])", R"(invalid type: string "builds", expected struct AcceptanceCriterion)"},
    // A repeated member: the value road keeps the last, the text road refuses it.
    {"AcceptanceCriterion[]", R"([{"text":"a","text":"b"}])", "", "duplicate field `text` at line 1 column 19"},
    {"AcceptanceCriterion[]", R"([{"text":"a","x":1,"x":2}])", ""},
    {"Keybinding[]",
     R"([{"id":"a","command":"c","chord":"k"},"x"])",
     R"(invalid type: string "x", expected struct Keybinding)",
     R"(invalid type: string "x", expected struct Keybinding at line 1 column 41)"},
    {"Keybinding[]", R"([["a","c","k"]])", "invalid length 3, expected struct Keybinding with 4 elements"},
    {"Keybinding[]",
     R"([{"id":"a","command":"c","chord":"k","when":5}])",
     "invalid type: integer `5`, expected a string"},
    // Member types.
    {"string", "5", "invalid type: integer `5`, expected a string"},
    {"string",
     "[1]",
     "invalid type: sequence, expected a string",
     "invalid type: sequence, expected a string at line 1 column 0"},
    {"bool", "1", "invalid type: integer `1`, expected a boolean"},
    {"bool", R"("true")", R"(invalid type: string "true", expected a boolean)"},
    {"string[]", R"(["a",null])", "invalid type: null, expected a string"},
    {"string[]", R"("a,b")", R"(invalid type: string "a,b", expected a sequence)"},
    {"map", "[]", "invalid type: sequence, expected a map"},
    {"map", R"({"A":1})", "invalid type: integer `1`, expected a string"},
    {"value", R"({"b":[1,{"c":null}],"a":-0.5})", ""},
    // Integer widths: floats are types, integers out of range are values.
    {"i64", "5.0", "invalid type: floating point `5.0`, expected i64"},
    {"i64", "1e2", "invalid type: floating point `100.0`, expected i64"},
    {"i64", "-0", "invalid type: floating point `-0.0`, expected i64"},
    {"i64", "-9223372036854775808", ""},
    {"i64", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
    {"i64", "18446744073709551615", "invalid value: integer `18446744073709551615`, expected i64"},
    {"i64", R"("123")", R"(invalid type: string "123", expected i64)"},
    {"i32", "2147483647", ""},
    {"i32", "2147483648", "invalid value: integer `2147483648`, expected i32"},
    {"i32", "-2147483649", "invalid value: integer `-2147483649`, expected i32"},
    {"u8", "255", ""},
    {"u8", "256", "invalid value: integer `256`, expected u8"},
    {"u16", "70000", "invalid value: integer `70000`, expected u16"},
    {"u16", "80.5", "invalid type: floating point `80.5`, expected u16"},
    {"u16", "-1", "invalid value: integer `-1`, expected u16"},
    {"u32", "-1", "invalid value: integer `-1`, expected u32"},
    {"u32", "4294967296", "invalid value: integer `4294967296`, expected u32"},
    {"u64", "18446744073709551615", ""},
    {"usize", "-5", "invalid value: integer `-5`, expected usize"},
    {"usize", "18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected usize"},
    {"usize", "true", "invalid type: boolean `true`, expected usize"},
    {"f64", "3", ""},
    {"f64", "null", "invalid type: null, expected f64"},
    {"f64", R"("12")", R"(invalid type: string "12", expected f64)"},
    {"optional u32", "null", ""},
    {"optional u32", "-1", "invalid value: integer `-1`, expected u32"},
    {"RgOpts", R"({"searchId":"s","pattern":"p","root":"r","maxResults":null,"maxresults":5})", ""},
    {"RgOpts", R"({"searchId":"s","pattern":"p","root":"r","contextBefore":null})", "invalid type: null, expected u32"},
    // Enumerations.
    {"DiffSide", R"("index")", ""},
    {"DiffSide", R"({"head":null})", ""},
    {"DiffSide",
     R"("HEAD")",
     "unknown variant `HEAD`, expected one of `head`, `index`, `workdir`",
     "unknown variant `HEAD`, expected one of `head`, `index`, `workdir` at line 1 column 6"},
    {"DiffSide", R"({"HEAD":null})", "unknown variant `HEAD`, expected one of `head`, `index`, `workdir`"},
    {"DiffSide", "{}", "invalid value: map, expected map with a single key", "expected value at line 1 column 2"},
    {"DiffSide",
     R"({"head":null,"index":null})",
     "invalid value: map, expected map with a single key",
     "expected value at line 1 column 12"},
    {"DiffSide",
     R"({"head":1})",
     "invalid type: integer `1`, expected unit",
     "invalid type: integer `1`, expected unit at line 1 column 9"},
    {"DiffSide", "null", "invalid type: null, expected string or map", "expected value at line 1 column 1"},
    {"DiffSide", "[]", "invalid type: sequence, expected string or map", "expected value at line 1 column 1"},
    {"DiffSide", R"({1:null})", "", "key must be a string at line 1 column 2"},  // not JSON on the value road
    {"DiffOpts", R"({"from":"index"})", ""},
    {"DiffOpts", R"({"from":null})", "invalid type: null, expected string or map", "expected value at line 1 column 9"},
    {"DiffOpts", R"(["f",{"index":null},"head"])", ""},
};

// Runs each case through the text road first and then, when the input parses as JSON, through the
// value road. The order matters: inputs that are not JSON leave the loop body early and would
// otherwise miss the text check. The value road is compared in full, the text road in full only
// where the case spells out its text or expects success.
TEST(DecodeTest, ReasonTextsOnBothRoads) {
    for (const Case& c : kCases) {
        // Names the case in a failure message, since the whole table shares the same few checks.
        SCOPED_TRACE(std::string(c.type) + " " + c.json);
        const Road& r = roads().at(c.type);
        // Used by the exact comparison only. With no text_error and an empty error it is empty
        // too, which stands for a successful read.
        const std::string expected_text = c.text_error != nullptr ? std::string(c.text_error) : std::string(c.error);
        const std::string text_error = r.text(c.json);
        // A reason without a spelled-out text, so only the beginning is compared. For {"cmd":5} as
        // SpawnOpts the text must start with the reason about integer 5, whatever column follows
        // it.
        if (c.text_error == nullptr && *c.error != '\0') {
            // Same reason; the position follows it.
            EXPECT_EQ(text_error.substr(0, std::string_view(c.error).size()), c.error);
            // Checks that a position follows, not which column it names; a case that cares about
            // the column sets text_error. The inputs are single lines, so the line number is 1.
            EXPECT_NE(text_error.find(" at line 1 column "), std::string::npos);
        } else {
            // Reached with a full text to match or with no error at all. The repeated text member
            // is the mixed kind: error is empty for the value road, yet the text road must report
            // a duplicate field at column 19, where the second name ends.
            EXPECT_EQ(text_error, expected_text);
        }
        // The parser is not told the target type, so a failure here is about syntax alone.
        // {1:null} is such a case: the text road says that the key must be a string, and there is
        // no value to decode.
        auto value = json::parse(c.json);
        if (!value) {
            EXPECT_STREQ(c.error, "") << "a case that is not JSON only runs on the text road";
            continue;
        }
        // Compared in full, as the value road adds no position. Two empty strings mean that the
        // value was read.
        EXPECT_EQ(r.value(*value), c.error);
    }
}

// Leaving a member out and setting it to null are different things: without args and env both come
// out empty, while null for either is a type error. The positional form is checked last. There the
// place in the array decides, so ["-l"] as the third element becomes args and {"A":"1"} as the
// fifth becomes env.
TEST(DecodeTest, SpawnOptsDefaultsAndNulls) {
    // Still an open object: each use below closes it, after adding a member where it needs one.
    const std::string base = std::string("{") + kSpawn;
    // The result of parse() is dereferenced directly, so the texts in these tests must be valid
    // JSON; only the decoding is being tested.
    auto opts = json::decode<SpawnOpts>(*json::parse(base + "}"));
    ASSERT_TRUE(opts) << opts.error();
    EXPECT_EQ(opts->cols, 80);
    EXPECT_EQ(opts->rows, 24);
    EXPECT_TRUE(opts->args.empty());
    EXPECT_TRUE(opts->env.empty());
    EXPECT_EQ(json::decode<SpawnOpts>(*json::parse(base + R"(,"args":null})")).error(),
              "invalid type: null, expected a sequence");
    EXPECT_EQ(json::decode<SpawnOpts>(*json::parse(base + R"(,"env":null})")).error(),
              "invalid type: null, expected a map");
    // Zero columns and rows are accepted: the decoder sets no higher lower limit on these members.
    auto zero = json::decode<SpawnOpts>(*json::parse(R"({"hive_id":"h","cmd":"c","cwd":"/","cols":0,"rows":0})"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->cols, 0);
    auto positional = json::decode<SpawnOpts>(*json::parse(R"(["h","c",["-l"],"/w",{"A":"1"},80,24])"));
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->args, std::vector<std::string>{"-l"});
    EXPECT_EQ(positional->env.at("A"), "1");
}

// Only the title is required. The other members fall back to empty values, except status and
// priority, which start as "backlog" and "medium". The later parts show that a short positional
// array gets its defaults too and that the criteria list may mix its element forms.
TEST(DecodeTest, CreateTaskInputDefaults) {
    auto input = json::decode<CreateTaskInput>(*json::parse(R"({"title":"Fix login"})"));
    ASSERT_TRUE(input) << input.error();
    EXPECT_EQ(input->title, "Fix login");
    // These six are optionals, so one of them holding a value, even an empty string, would make
    // the condition true.
    EXPECT_FALSE(input->id || input->hive_id || input->parent_task_id || input->assigned_worker_id ||
                 input->required_capability || input->room_preset_id);
    EXPECT_EQ(input->description, "");
    EXPECT_EQ(input->status, "backlog");
    EXPECT_EQ(input->priority, "medium");
    EXPECT_TRUE(input->tags.empty() && input->deps.empty() && input->acceptance_criteria.empty());

    // The nulls fill the second and third places, and the title is the fourth. What comes after it
    // may be left off, so four elements are enough, while the same array cut to three fails in the
    // table above.
    auto positional = json::read_text<CreateTaskInput>(R"(["t1", null, null, "Fix login"])");
    ASSERT_TRUE(positional) << positional.error().to_string();
    EXPECT_EQ(positional->id, "t1");
    EXPECT_EQ(positional->status, "backlog");

    auto criteria = json::decode<CreateTaskInput>(
        *json::parse(R"({"title":"t","acceptance_criteria":[{"text":"builds"},["tests pass",true],["docs"]]})"));
    ASSERT_TRUE(criteria) << criteria.error();
    // An object without done and an array with one element both give false, and ["tests
    // pass",true] sets it by position.
    const std::vector<AcceptanceCriterion> expected = {{"builds", false}, {"tests pass", true}, {"docs", false}};
    EXPECT_EQ(criteria->acceptance_criteria, expected);
}

// A float member accepts an integer, though an integer member refuses a float: 3 becomes 3.0 here,
// while 2.0 for tab_order fails in the table above.
TEST(DecodeTest, NumbersConvertToFloatMembers) {
    auto point = json::decode<GraphLayoutPoint>(*json::parse(R"({"file_id":"f","x":3,"y":-2})"));
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x, 3.0);
    EXPECT_EQ(point->y, -2.0);
    auto positional = json::decode<GraphLayoutPoint>(*json::parse(R"(["f",0.5,1e300])"));
    ASSERT_TRUE(positional);
    EXPECT_EQ(positional->y, 1e300);
    // The largest unsigned 64-bit integer has no exact double. Both sides round to
    // 18446744073709551616, so the check is that the conversion gives the nearest double, not that
    // the written digits survive.
    EXPECT_EQ(json::decode<double>(*json::parse("18446744073709551615")).value(), 18446744073709551615.0);
}

// An enumeration is written either as its name or as an object with that name as its single key
// and null as the value, so {"index":null} means the same as "index". A DiffOpts member that is
// left out takes its own default, Head for from and Workdir for to, although both have the same
// type.
TEST(DecodeTest, EnumerationsAndDefaultedEnumMembers) {
    auto defaults = json::decode<DiffOpts>(*json::parse("{}"));
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->from, DiffSide::Head);
    EXPECT_EQ(defaults->to, DiffSide::Workdir);
    // Only from is given, so to must still come out as its default.
    auto from_index = json::read_text<DiffOpts>(R"({"from": {"index": null}})");
    ASSERT_TRUE(from_index) << from_index.error().to_string();
    EXPECT_EQ(from_index->from, DiffSide::Index);
    EXPECT_EQ(from_index->to, DiffSide::Workdir);
    // The way back, from the enumerator to its name in JSON.
    EXPECT_EQ(json::name_of(DiffSide::Workdir), "workdir");

    // The null holds the first place and leaves limit empty; file is left off the end and is empty
    // too. In the positional form a null is how an optional member is skipped when another one
    // follows it.
    auto log = json::decode<LogOpts>(*json::parse(R"([null,"main"])"));
    ASSERT_TRUE(log);
    EXPECT_FALSE(log->limit);
    EXPECT_EQ(log->branch, "main");
    EXPECT_FALSE(log->file);
}

// The wording depends on the number of choices: one stands alone, two are joined with "or", and
// the three of DiffSide in the table above follow "one of" with commas between them.
TEST(DecodeTest, ChoicesListing) {
    const std::string_view one[] = {"a"};
    const std::string_view two[] = {"a", "b"};
    EXPECT_EQ(json::unknown_variant("x", one), "unknown variant `x`, expected `a`");
    EXPECT_EQ(json::unknown_variant("x", two), "unknown variant `x`, expected `a` or `b`");
}

// These descriptions are the middle part of the "invalid type" reasons. Booleans, numbers and
// strings carry their value, while null, sequences and maps are named by kind alone. A float stays
// recognisable as one: 5.0 is not shortened to 5, and 1e16 is written 1e+16. Strings are escaped
// again, so a line feed in the input does not break the message over two lines.
TEST(DecodeTest, UnexpectedDescriptions) {
    const std::pair<const char*, const char*> cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"-1", "integer `-1`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"5.0", "floating point `5.0`"},
        {"1e16", "floating point `1e+16`"},
        {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u0001")"},
        {"[]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& [text, description] : cases) EXPECT_EQ(json::describe_unexpected(*json::parse(text)), description);
}

// The input goes through read_text() alone here. In the first check column 21 is the closing
// bracket that follows the comma, not the comma itself, which stands in column 20.
TEST(DecodeTest, TextRoadStopsAtTheFirstSyntaxError) {
    // Unknown members must still be well-formed.
    EXPECT_EQ(json::read_text<std::vector<AcceptanceCriterion>>(R"([{"text":"a","x":[1,]}])").error().to_string(),
              "trailing comma at line 1 column 21");
    // Nesting counts the record levels too.
    std::string deep = R"([{"text":"a","x":)" + std::string(125, '[') + std::string(125, ']') + "}]";
    // The list and the record take two levels, so 125 brackets reach a depth of 127, which is
    // still accepted.
    EXPECT_TRUE(json::read_text<std::vector<AcceptanceCriterion>>(deep));
    // One more bracket makes 128 levels, and that is refused.
    deep = R"([{"text":"a","x":)" + std::string(126, '[') + std::string(126, ']') + "}]";
    // The message member is compared here instead of to_string(), which leaves the position out of
    // the check.
    EXPECT_EQ(json::read_text<std::vector<AcceptanceCriterion>>(deep).error().message, "recursion limit exceeded");
    // Stored criteria texts that fail.
    for (const char* bad : {"", "null", "{}", R"([{"text":"a","done":true}] x)", R"([{"done":true}])"})
        EXPECT_FALSE(json::read_text<std::vector<AcceptanceCriterion>>(bad)) << bad;
    // White space before and after the value is allowed, unlike the stray x after the list in one
    // of the failing texts.
    auto ok = json::read_text<std::vector<AcceptanceCriterion>>(" \n[{\"text\":\"a\",\"done\":true}]\t ");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (std::vector<AcceptanceCriterion>{{"a", true}}));
}

// A failure at the command boundary names the argument and the command first and then gives the
// reason. For a key that is present the reason is the one the decoder gives for its value, so {}
// as input ends in the missing title. For an absent key the requested type decides whether that is
// an error at all.
TEST(ArgumentsTest, CommandBoundaryTexts) {
    // hiveId is present but null, while paneId and missing, asked for below, are not there at all.
    const json::Value args = *json::parse(R"({"input":{},"hiveId":null,"opts":null,"extra":1})");
    EXPECT_EQ(json::read_argument<CreateTaskInput>(args, "tasks_create", "input").error(),
              "invalid args `input` for command `tasks_create`: missing field `title`");
    // A required type whose key is absent gets a reason of its own, which repeats the command and
    // the key after the usual prefix.
    EXPECT_EQ(json::read_argument<std::string>(args, "editor_tabs_clear_pane", "paneId").error(),
              "invalid args `paneId` for command `editor_tabs_clear_pane`: command editor_tabs_clear_pane missing "
              "required key paneId");
    EXPECT_EQ(json::read_argument<std::string>(args, "c", "hiveId").error(),
              "invalid args `hiveId` for command `c`: invalid type: null, expected a string");
    // With an optional type an absent key and a null value come out the same, as an empty optional
    // and not as an error. The plain std::string above refused that same null.
    auto absent = json::read_argument<std::optional<std::string>>(args, "c", "missing");
    auto null = json::read_argument<std::optional<std::string>>(args, "c", "hiveId");
    // Both reads must have succeeded before the inner optionals can be looked at.
    ASSERT_TRUE(absent && null);
    EXPECT_FALSE(*absent);
    EXPECT_FALSE(*null);
    // An integer argument follows the same rule as an integer member: 2.5 is refused as a float
    // and not cut down to 2.
    EXPECT_EQ(json::read_argument<std::int64_t>(*json::parse(R"({"n":2.5})"), "c", "n").error(),
              "invalid args `n` for command `c`: invalid type: floating point `2.5`, expected i64");
    EXPECT_EQ(json::read_argument<std::int64_t>(*json::parse(R"({"n":2})"), "c", "n").value(), 2);
    // Bytes arrive as a list of numbers, each read as u8. 256 is one past the range, so the whole
    // list fails although 104 before it is fine.
    EXPECT_EQ(json::read_argument<std::vector<std::uint8_t>>(*json::parse(R"({"data":[104,256]})"), "pty_write", "data")
                  .error(),
              "invalid args `data` for command `pty_write`: invalid value: integer `256`, expected u8");
    EXPECT_EQ(
        json::read_argument<std::vector<std::uint8_t>>(*json::parse(R"({"data":[27,91,65]})"), "pty_write", "data")
            .value(),
        (std::vector<std::uint8_t>{27, 91, 65}));
    // A call whose arguments are a byte body has no key to read.
    EXPECT_EQ(json::argument_error("data", "pty_write", json::bytes_payload("pty_write", "data")),
              "invalid args `data` for command `pty_write`: command pty_write expected a value for key data but the "
              "IPC call used a bytes payload");
}

}  // namespace
}  // namespace quellorn::test
