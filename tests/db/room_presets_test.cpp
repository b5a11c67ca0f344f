// The room presets file checks (one case per message), the shipped file, and
// the user presets the store makes.
#include <gtest/gtest.h>

#include "db/store/room_presets_store.hpp"
#include "db_test_support.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include <set>
#include "store_fixture.hpp"

namespace quellorn::store {
namespace {

using testing::StoreTest;

// A valid preset with `panes` terminal panes and one CLI entry of that count.
std::string preset(const std::string& id, int panes = 1, const std::string& extra = "") {
    std::string children;
    for (int i = 0; i < panes; ++i)
        children += std::string(i ? "," : "") + R"({"type":"pane","widget":"terminal","id":"t)" + std::to_string(i) + R"("})";
    // A single pane is the root itself, and any other count is wrapped in one split. With 3 panes
    // the split holds t0, t1 and t2 and the distribution entry below also says 3, so the two
    // totals agree unless a test changes one of them.
    const std::string root = panes == 1 ? children : R"({"type":"split","direction":"horizontal","ratio":0.5,"children":[)" + children + "]}";
    // The id and the extra text are pasted in unescaped, so they must already be valid inside
    // JSON, and the extra text has to bring its own leading comma.
    return R"({"id":")" + id + R"(","name":"Name","description":"About","layout_json":{"version":1,"root":)" + root +
           R"(},"default_cli_distribution":[{"cli_id":"claude","count":)" + std::to_string(panes) +
           R"(}],"queen_mode":"standby","is_builtin":true)" + extra + "}";
}

// Joins the preset texts as they are, so a test can pass a broken or hand-written preset. The
// version is a parameter because one case needs a file with an unsupported one.
std::string file_of(const std::vector<std::string>& presets, int version = 1) {
    std::string list;
    for (std::size_t i = 0; i < presets.size(); ++i) list += (i ? "," : "") + presets[i];
    return R"({"schema_version":)" + std::to_string(version) + R"(,"presets":[)" + list + "]}";
}

// Changes only the first occurrence, in a copy. The searched text must be present: otherwise find
// answers npos and replace throws std::out_of_range, so a pattern that no longer matches the
// preset stops the test instead of leaving the preset valid.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Most cases put three good presets before a faulty fourth. That satisfies the minimum of four, so
// the fault under test is the one reported and not the count.
TEST(RoomPresetFile, EachCheckReportsItsOwnChain) {
    const std::string a = preset("a"), b = preset("b"), c = preset("c");
    // These two texts are built first because their expected columns are computed from them.
    // Columns count from 1 while find counts from 0, so the position of the opening quote plus the
    // 8 bytes of the quoted word gives the column of its closing quote. For the trailing text, the
    // length of the file is the column of the final x.
    const std::string active_file = file_of({a, b, c, replaced(preset("d"), "\"standby\"", "\"Active\"")});
    const std::string trailing_file = file_of({a, b, c, preset("d")}) + " x";
    struct Case {
        std::string what;
        std::string text;
        std::string chain;
    };
    // The case with version 2 also has too few presets, which fixes that the version is checked
    // before the count. The huge total is 2 * 9223372036854775807 + 3 = 18446744073709551617, or
    // 2^64 + 1. A sum kept in 64 bits would wrap to 1, equal the single pane and let the preset
    // pass.
    const Case cases[] = {
        {"three presets", file_of({a, b, c}), "room-presets.json must declare at least 4 built-in presets (found 3)"},
        {"version 2 before the count", file_of({a}, 2), "room-presets.json schema_version 2 unsupported (expected 1)"},
        {"capital letter", file_of({a, b, c, preset("Bad")}), "room-presets.json preset id 'Bad' must be kebab-case"},
        {"underscore", file_of({a, b, c, preset("rp_x")}), "room-presets.json preset id 'rp_x' must be kebab-case"},
        {"blank inside", file_of({a, b, c, preset("a b")}), "room-presets.json preset id 'a b' must be kebab-case"},
        {"empty id", file_of({a, b, c, preset("")}), "room-presets.json preset id '' must be kebab-case"},
        {"duplicate", file_of({a, b, c, preset("b")}), "room-presets.json preset id 'b' duplicated"},
        {"not built-in", file_of({a, b, c, replaced(preset("d"), "\"is_builtin\":true", "\"is_builtin\":false")}),
         "room-presets.json preset 'd' must have is_builtin: true"},
        {"blank name", file_of({a, b, c, replaced(preset("d"), "\"Name\"", "\" \\t \"")}),
         "invalid preset 'd': name is empty"},
        {"blank description", file_of({a, b, c, replaced(preset("d"), "\"About\"", "\"\"")}),
         "invalid preset 'd': description is empty"},
        {"no distribution",
         file_of({a, b, c, replaced(preset("d"), R"([{"cli_id":"claude","count":1}])", "[]")}),
         "invalid preset 'd': default_cli_distribution must not be empty"},
        {"blank cli", file_of({a, b, c, replaced(preset("d"), R"("cli_id":"claude")", R"("cli_id":" ")")}),
         "invalid preset 'd': default_cli_distribution entry has empty cli_id"},
        {"count 0", file_of({a, b, c, replaced(preset("d"), R"("count":1)", R"("count":0)")}),
         "invalid preset 'd': default_cli_distribution entry for 'claude' must have count >= 1"},
        {"count -1", file_of({a, b, c, replaced(preset("d"), R"("count":1)", R"("count":-1)")}),
         "invalid preset 'd': default_cli_distribution entry for 'claude' must have count >= 1"},
        {"no root", file_of({a, b, c, replaced(preset("d"), R"({"version":1,"root":)", R"({"version":1,"tree":)")}),
         "invalid preset 'd': layout_json missing root node"},
        {"layout not an object", file_of({a, b, c, R"({"id":"d","name":"N","description":"D","layout_json":[1],"default_cli_distribution":[["claude",1]],"queen_mode":"active","is_builtin":true})"}),
         "invalid preset 'd': layout_json missing root node"},
        {"pane count",
         file_of({a, b, c,
                  R"({"id":"d","name":"N","description":"D","layout_json":{"root":{"type":"split","children":[)"
                  R"({"type":"pane","widget":"terminal","id":"1"},{"type":"pane","widget":"editor","id":"2"},)"
                  R"({"type":"pane","widget":"terminal","id":"3"}]}},"default_cli_distribution":[["claude",2],["codex",1]],)"
                  R"("queen_mode":"standby","is_builtin":true})"}),
         "invalid preset 'd': terminal/agent pane count (2) must equal default_cli_distribution total (3)"},
        {"total beyond 64 bits",
         file_of({a, b, c,
                  replaced(preset("d"), R"([{"cli_id":"claude","count":1}])",
                           R"([["claude",9223372036854775807],["codex",9223372036854775807],["aider",3]])")}),
         "invalid preset 'd': terminal/agent pane count (1) must equal default_cli_distribution total "
         "(18446744073709551617)"},
        {"unknown queen mode", active_file,
         "parse room-presets.json: unknown variant `Active`, expected `standby` or `active` at line 1 column " +
             std::to_string(active_file.find("\"Active\"") + 8)},
        {"trailing text", trailing_file,
         "parse room-presets.json: trailing characters at line 1 column " + std::to_string(trailing_file.size())},
        {"missing presets", R"({"schema_version":1})", "parse room-presets.json: missing field `presets` at line 1 column 20"},
        {"negative version", R"({"schema_version":-1,"presets":[]})",
         "parse room-presets.json: invalid value: integer `-1`, expected u32 at line 1 column 20"},
    };
    for (const auto& c : cases) {
        // Distribution entries may be objects or pairs such as ["claude",2]. The pane count case
        // uses pairs: two terminals and one editor give 2 panes, against 2 + 1 = 3 in the
        // distribution.
        auto loaded = room_presets_validate(c.text);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error().joined(), c.chain) << c.what;
    }
}

TEST(RoomPresetFile, IdsOfHyphensAndDigitsPassAndFourPresetsAreEnough) {
    // Exactly four presets, the smallest number accepted. The ids show that the kebab-case check
    // allows a lone hyphen, a leading digit, and hyphens at either end.
    auto loaded = room_presets_validate(
        file_of({preset("-"), preset("9-"), preset("-a-1-"), preset("b", 3, R"(,"created_at":5)")}));
    ASSERT_TRUE(loaded) << loaded.error().joined();
    ASSERT_EQ(loaded->presets().size(), 4u);
    EXPECT_EQ(loaded->presets()[2].id, "-a-1-");
    // A created_at in the file is not read.
    EXPECT_EQ(loaded->presets()[3].created_at, std::nullopt);
    EXPECT_TRUE(loaded->presets()[3].is_builtin);
    EXPECT_NE(loaded->find("9-"), nullptr);
    // Lookup compares the whole id, so the beginning of "9-" finds nothing and gives a null
    // pointer.
    EXPECT_EQ(loaded->find("9"), nullptr);
}

TEST(RoomPresetFile, TerminalPanesCountedAfterTheNodeRules) {
    struct Case {
        const char* node;
        std::uint64_t panes;
    };
    // Nodes of the wrong shape count as 0 instead of failing: children that are an object or
    // absent, a missing type, a bare string. In the last case the inner split gives 2, the pane
    // beside it 1 and the number 7 nothing, so the total is 3.
    const Case cases[] = {
        {R"({"type":"pane","widget":"terminal","id":"1"})", 1},
        {R"({"type":"pane","widget":"editor","id":"1"})", 0},
        {R"({"type":"split","children":{"a":1}})", 0},
        {R"({"type":"split"})", 0},
        {R"({"widget":"terminal"})", 0},
        {R"("terminal")", 0},
        {R"({"type":"split","children":[{"type":"split","children":[{"type":"pane","widget":"terminal"},)"
         R"({"type":"pane","widget":"terminal"}]},{"type":"pane","widget":"terminal"},7]})",
         3},
    };
    // The parse result is dereferenced unchecked, so a new case must be valid JSON even when its
    // node is malformed.
    for (const auto& c : cases) EXPECT_EQ(count_terminal_panes(*json::parse(c.node)), c.panes) << c.node;
}

TEST(RoomPresetFile, LoaderReportsFileProblemsWithThePath) {
    testing::TempFolder tmp;
    auto missing = room_presets_load(tmp / "room-presets.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().joined(),
              "read room presets file " + (tmp / "room-presets.json").string() + ": No such file or directory");
    // The byte E9 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence, and the
    // quote after it cannot continue one. The expected error is about reading the file, so the
    // encoding is checked before the JSON is looked at.
    testing::write_bytes(tmp / "latin1.json", "{\"schema_version\":1,\"presets\":[\"\xe9\"]}");
    auto latin1 = room_presets_load(tmp / "latin1.json");
    ASSERT_FALSE(latin1);
    EXPECT_EQ(latin1.error().joined(),
              "read room presets file " + (tmp / "latin1.json").string() + ": stream did not contain valid UTF-8");
}

TEST(RoomPresetFile, TheShippedFilePassesEveryCheck) {
    // The path is built from a macro for the source folder, so the test reads the file in the
    // source tree.
    auto loaded = room_presets_load(std::string(QUELLORN_SOURCE_DIR) + "/resources/room-presets.json");
    ASSERT_TRUE(loaded) << loaded.error().joined();
    EXPECT_GE(loaded->presets().size(), 4u);
    // A shipped preset that uses another CLI fails here until its id is added to this set.
    const std::set<std::string> known_clis = {"claude", "codex", "opencode", "aider", "cline", "goose", "cursor"};
    for (const auto& p : loaded->presets()) {
        for (const auto& entry : p.default_cli_distribution) EXPECT_TRUE(known_clis.count(entry.cli_id)) << p.id;
        // Every pane is a terminal, so the wizard's pane count and the distribution agree too.
        const std::string layout = json::to_string(p.layout_json);
        EXPECT_EQ(layout.find("\"widget\":\"") , layout.find("\"widget\":\"terminal\"")) << p.id;
        EXPECT_EQ(*p.layout_json.find("version"), json::Value(1)) << p.id;
    }
}

class UserRoomPresets : public StoreTest {
protected:
    // The registry has no built-in presets, so a listing in these tests holds only the rows the
    // test created.
    RoomPresetRegistry registry{{}};
};

TEST_F(UserRoomPresets, CreateChecksInOrder) {
    struct Case {
        std::string name, description, layout, distribution, mode, error;
    };
    // Several rows carry more than one fault, and the expected message shows which check runs
    // first. Each oversized text is one past its limit: 281, 65537 and 8193. The blank texts are
    // not JSON either, yet their size is reported, so size comes before parsing. With both texts
    // cut short the layout is named first, and the queen mode is judged only after both parse.
    const Case cases[] = {
        {"", "", "{}", "[]", "standby", "name cannot be empty"},
        {"n", std::string(281, 'd'), "{}", "[]", "standby", "description too long (max 280 chars)"},
        {"n", "", std::string(65537, ' '), "[]", "nope", "layout_json too large (max 65536 bytes)"},
        {"n", "", "{}", std::string(8193, ' '), "nope", "default_cli_distribution too large (max 8192 bytes)"},
        {"n", "", "{", "[", "nope", "layout_json is not valid JSON: EOF while parsing an object at line 1 column 1"},
        {"n", "", "{}", "[", "nope", "default_cli_distribution is not valid JSON: EOF while parsing a list at line 1 column 1"},
        {"n", "", "{}", "{}", "Active", "queen_mode must be 'standby' or 'active' (got 'Active')"},
    };
    for (const auto& c : cases) {
        auto created = db_create_room_preset(*db, c.name, c.description, c.layout, c.distribution, c.mode, clock);
        ASSERT_FALSE(created) << c.error;
        EXPECT_EQ(created.error(), db::DbError::invalid(c.error));
    }
    // None of the refused calls may leave a row behind.
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM room_presets"), 0);
    // 280 characters of description, kept untrimmed; any JSON value passes.
    auto created = db_create_room_preset(*db, " n ", " " + std::string(279, 'd'), "null", "42", "active", clock);
    ASSERT_TRUE(created) << created.error().display();
    // The name loses its blanks but the description does not: one blank plus 279 letters makes
    // 280, exactly the limit, and trimming would have left 279.
    EXPECT_EQ(created->name, "n");
    EXPECT_EQ(created->description.size(), 280u);
    EXPECT_EQ(created->created_at, now);
}

TEST_F(UserRoomPresets, SnapshotDescriptionAndListOrder) {
    testing::exec_ok(*db, "INSERT INTO hives (id, name, path, color, layout_json, created_at, updated_at) VALUES "
                          "('h', 'Apollo', '/p', 'jade', '{\"version\":1,\"root\":null}', 1, 1);"
                          "INSERT INTO hive_clis (id, hive_id, slot_index, cli_name) VALUES ('h:0', 'h', 0, 'goose')");
    auto first = room_presets_create_from_current(*db, "h", "First", clock);
    ASSERT_TRUE(first) << first.error().display();
    // The date comes from the test's clock, which stands at 22:13:20 UTC on that day. The expected
    // text is the UTC date, so a zone a few hours ahead would already give the 15th.
    EXPECT_EQ(first->description, "Snapshotted from Apollo on 2023-11-14");
    EXPECT_EQ(first->created_at, now);
    // The hive's layout must arrive as the same text, without being reformatted on the way.
    EXPECT_EQ(testing::column_texts(*db, "SELECT layout_json FROM room_presets"),
              std::vector<std::string>{"{\"version\":1,\"root\":null}"});
    // 86400 seconds are one day, which moves the date in the description to the 15th and gives the
    // second preset a later creation time, so the newest-first order below does not depend on a
    // tie.
    now += 86400;
    auto second = room_presets_create_from_current(*db, "h", "Second", clock);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->description, "Snapshotted from Apollo on 2023-11-15");
    auto listed = room_presets_list(*db, registry);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].name, "Second");
    EXPECT_EQ((*listed)[1].name, "First");
}

}  // namespace
}  // namespace quellorn::store
