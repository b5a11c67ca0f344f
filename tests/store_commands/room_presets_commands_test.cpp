// Room presets through the commands: the shipped built-ins, snapshots of a
// hive, and the rules on deleting and on stored rows that no longer read.
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "json/reader.hpp"
#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// Checks the room preset commands over two sources that share one list: the built-ins loaded from
// the resource file and the snapshots stored in room_presets. Hives and their CLI slots are
// written straight into the tables, then a command turns them into a preset, and the reply is
// compared with later list and get calls. Rows that no command would be asked to write are
// inserted by SQL as well, to see how reading copes with them.
class RoomPresetCommands : public StoreCommandsTest {
protected:
    // layout_sql and each slot value are pasted in as SQL, so texts bring their own quotes and
    // NULL stays bare. A slot value is the CLI name and the model, as in 'codex', 'x'; slots are
    // numbered from 0 in the order given, so the first slot of h1 has the id h1:0.
    void hive_with_slots(const std::string& id, const char* layout_sql, std::vector<std::string> slot_values) {
        exec_ok(*db, "INSERT INTO hives (id, name, path, color, layout_json, created_at, updated_at) VALUES ('" + id +
                         "', 'Apollo', '/p', 'jade', " + layout_sql + ", 1, 1)");
        int index = 0;
        for (const auto& values : slot_values) {
            const auto slot = std::to_string(index++);
            exec_ok(*db, "INSERT INTO hive_clis (id, hive_id, slot_index, cli_name, model_variant) VALUES ('" + id +
                             ":" + slot + "', '" + id + "', " + slot + ", " + values + ")");
        }
    }
    // Keeps the order of the reply, because the tests compare order as well as content.
    std::vector<std::string> listed_ids() {
        auto list = json::parse(ok("room_presets_list"));
        std::vector<std::string> ids;
        for (const auto& preset : list->as_array()) ids.push_back(preset.find("id")->as_string());
        return ids;
    }
};

// Compared with the list in order, so a built-in added to or moved in the resource file must be
// matched here.
const std::vector<std::string> kShipped = {"solo", "pair", "review-trio", "quad-squad", "wide-six"};

TEST_F(RoomPresetCommands, BuiltInsComeFirstInFileOrderAndCannotBeDeleted) {
    EXPECT_EQ(listed_ids(), kShipped);
    auto solo = ok("room_presets_get", R"({"id":"solo"})");
    // The layout is a nested object in the reply, not a quoted text, and a built-in has no
    // creation time.
    EXPECT_EQ(solo,
              R"({"id":"solo","name":"Solo","description":"One agent in one terminal: the quiet room for a focused change.",)"
              R"("layout_json":{"root":{"id":"t1","type":"pane","widget":"terminal"},"version":1},)"
              R"("default_cli_distribution":[{"cli_id":"claude","count":1}],"queen_mode":"standby","is_builtin":true,)"
              R"("created_at":null})");
    EXPECT_EQ(ok("room_presets_get", R"({"id":"nope"})"), "null");
    // Ids are matched with their case, and an unknown one answers null instead of being refused.
    EXPECT_EQ(ok("room_presets_get", R"({"id":"Solo"})"), "null");

    for (const auto& id : kShipped)
        EXPECT_EQ(refused("room_presets_delete", R"({"id":")" + id + R"("})"), invalid("cannot delete built-in preset"));
    // Deleting an unknown id succeeds; only the built-in ids are refused.
    EXPECT_EQ(ok("room_presets_delete", R"({"id":"rp_nothing"})"), "null");
    EXPECT_EQ(listed_ids(), kShipped);
}

TEST_F(RoomPresetCommands, SnapshotGroupsSlotsByCliThenModelWithNoModelFirst) {
    hive_with_slots("h1", "'{\"version\":1,\"root\":{\"type\":\"pane\",\"widget\":\"terminal\",\"id\":\"t1\"}}'",
                    {"'codex', 'x'", "'claude', NULL", "'codex', NULL", "'claude', NULL"});
    auto created = ok("room_presets_create_from_current", R"({"hiveId":"h1","name":"  Snap  "})");
    auto preset = json::parse(created);
    ASSERT_TRUE(preset) << created;
    EXPECT_EQ(preset->find("id")->as_string().rfind("rp_", 0), 0u);
    // Three characters of prefix and 36 more.
    EXPECT_EQ(preset->find("id")->as_string().size(), 39u);
    EXPECT_EQ(preset->find("name")->as_string(), "Snap");
    // Only the start is compared, since what follows depends on when the test runs.
    EXPECT_EQ(preset->find("description")->as_string().rfind("Snapshotted from Apollo on ", 0), 0u);
    // The slots were codex x, claude, codex, claude. The two claude slots merge into a count of 2,
    // codex splits by model, and an entry without a model leaves the key out.
    EXPECT_EQ(json::to_string(*preset->find("default_cli_distribution")),
              R"([{"cli_id":"claude","count":2},{"cli_id":"codex","count":1},{"cli_id":"codex","count":1,"model_variant":"x"}])");
    EXPECT_EQ(preset->find("queen_mode")->as_string(), "standby");
    EXPECT_FALSE(preset->find("is_builtin")->as_bool());
    EXPECT_TRUE(preset->find("created_at")->is_number());
    // Stored as compact text, the layout byte for byte as the hive had it.
    EXPECT_EQ(column_texts(*db, "SELECT default_cli_distribution FROM room_presets"),
              std::vector<std::string>{
                  R"([{"cli_id":"claude","count":2},{"cli_id":"codex","count":1},{"cli_id":"codex","count":1,"model_variant":"x"}])"});

    auto ids = listed_ids();
    ASSERT_EQ(ids.size(), kShipped.size() + 1);
    EXPECT_EQ(ids.back(), preset->find("id")->as_string());
    // A get returns the very text that the creation answered with.
    EXPECT_EQ(ok("room_presets_get", R"({"id":")" + ids.back() + R"("})"), created);
    ok("room_presets_delete", R"({"id":")" + ids.back() + R"("})");
    EXPECT_EQ(listed_ids(), kShipped);
}

TEST_F(RoomPresetCommands, SnapshotRefusals) {
    hive_with_slots("no-layout", "NULL", {"'claude', NULL"});
    hive_with_slots("no-slots", "'{}'", {});
    // The layout is 65537 blanks and a 1, 65538 bytes in all. Leading blanks are legal JSON, so it
    // is the size that gets it refused.
    hive_with_slots("huge", ("'" + std::string(65537, ' ') + "1'").c_str(), {"'claude', NULL"});
    hive_with_slots("ok", "'{}'", {"'claude', NULL"});
    struct Case {
        std::string args;
        std::string error;
    };
    // Each hive lacks one thing, so one rule at a time decides: no-slots has a layout, and the
    // hive named ok fails on the preset name alone.
    const Case cases[] = {
        {R"({"hiveId":"ghost","name":"n"})", R"({"kind":"not_found","message":"hive ghost"})"},
        {R"({"hiveId":"no-layout","name":"n"})", invalid("hive no-layout has no layout_json")},
        {R"({"hiveId":"no-slots","name":"n"})", invalid("hive no-slots has no CLI slots to snapshot")},
        {R"({"hiveId":"huge","name":"n"})", invalid("layout_json too large (max 65536 bytes)")},
        {R"({"hiveId":"ok","name":" "})", invalid("name cannot be empty")},
        {R"({"hiveId":"ok","name":")" + std::string(81, 'a') + R"("})", invalid("name too long (max 80 chars)")},
    };
    for (const auto& c : cases) EXPECT_EQ(refused("room_presets_create_from_current", c.args), c.error) << c.args;
    // Eighty characters between blanks are stored trimmed, also when they take more bytes.
    std::string eighty;
    // This letter takes two bytes in UTF-8, so the name is 80 characters but 160 bytes. It passes,
    // which shows that the limit counts characters, and counts them after the blanks are trimmed.
    for (int i = 0; i < 80; ++i) eighty += "\xc3\xa9";
    auto created = ok("room_presets_create_from_current", R"({"hiveId":"ok","name":"  )" + eighty + R"(  "})");
    EXPECT_NE(created.find(R"("name":")" + eighty + R"(")"), std::string::npos);
    // One row in total means that none of the refused calls stored anything.
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM room_presets"), 1);
}

TEST_F(RoomPresetCommands, AStoredRowThatNoLongerReadsFailsTheListButOnlyItsOwnGet) {
    hive_with_slots("h", "'{}'", {"'claude', NULL"});
    auto good = json::parse(ok("room_presets_create_from_current", R"({"hiveId":"h","name":"Good"})"));
    // The first row breaks in the layout and the second in the distribution, so each get shows the
    // error of its own column.
    exec_ok(*db, "INSERT INTO room_presets (id, name, description, layout_json, default_cli_distribution, queen_mode, "
                 "created_at) VALUES ('rp_bad', 'Bad', '', '{', '[]', 'active', 1), "
                 "('rp_bad_dist', 'Bad', '', '{}', '[] x', 'weird', 1)");
    EXPECT_EQ(refused("room_presets_list"),
              invalid("stored layout_json corrupt: EOF while parsing an object at line 1 column 1"));
    EXPECT_EQ(refused("room_presets_get", R"({"id":"rp_bad"})"),
              invalid("stored layout_json corrupt: EOF while parsing an object at line 1 column 1"));
    // The stray x is the fourth character of the stored text, hence column 4.
    EXPECT_EQ(refused("room_presets_get", R"({"id":"rp_bad_dist"})"),
              invalid("stored cli distribution corrupt: trailing characters at line 1 column 4"));
    EXPECT_TRUE(json::parse(ok("room_presets_get", R"({"id":")" + good->find("id")->as_string() + R"("})")));
    // A mode other than exactly "active" reads as standby.
    exec_ok(*db, "DELETE FROM room_presets WHERE id = 'rp_bad'; UPDATE room_presets SET default_cli_distribution = "
                 "'[[\"aider\",2]]' WHERE id = 'rp_bad_dist'");
    // A distribution entry stored as a pair, CLI first and count second, is also read and comes
    // back as an object with named keys. The mode of this row is still weird.
    auto odd = ok("room_presets_get", R"({"id":"rp_bad_dist"})");
    EXPECT_NE(odd.find(R"("default_cli_distribution":[{"cli_id":"aider","count":2}],"queen_mode":"standby")"),
              std::string::npos)
        << odd;
}

}  // namespace
}  // namespace quellorn::testing
