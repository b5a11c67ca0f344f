// worker_spawn and worker_remove_slot through the dispatcher, on a real database file.
#include <gtest/gtest.h>

#include "../pty/test_support.hpp"
#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"
#include "commands/cli_workers/worker_slots.hpp"
#include "db/open.hpp"

namespace quellorn::testing {
namespace {

// Drives the worker commands with JSON arguments and checks both the JSON answer and the rows left
// in the database. Each test gets a freshly migrated database with two hives, h1 in use and h2
// archived, and the bundled registry, both handed to the harness before the first call. The
// helpers read and write the same database directly, past the commands, to prepare states and to
// see what a command really stored.
struct WorkerSlotsTest : ::testing::Test {
    TempDir dir;
    std::shared_ptr<db::Db> database;
    DispatchHarness h{app::commands::worker_commands()};

    void SetUp() override {
        auto opened = db::db_open_and_migrate(dir / "quellorn.db");
        ASSERT_TRUE(opened) << opened.error().display();
        database = *opened;
        auto registry = cli::load_cli_registry_file(std::filesystem::path(QUELLORN_RESOURCE_DIR) / "cli-registry.json");
        ASSERT_TRUE(registry);
        h.states.manage(database);
        h.states.manage(std::make_shared<cli::CliRegistry>(std::move(*registry)));
        // The low timestamp 5 serves as a marker: a hive touched by a command gets a far larger
        // updated_at, an untouched one still has 5.
        exec("INSERT INTO hives (id, name, path, color, created_at, updated_at) VALUES ('h1', 'One', '/tmp', 'amber', 5, 5)");
        exec("INSERT INTO hives (id, name, path, color, created_at, updated_at, archived_at) "
             "VALUES ('h2', 'Two', '/tmp', 'amber', 5, 5, 9)");
    }
    // A failed ASSERT leaves only this helper, not the calling test; the failure is recorded and
    // the test goes on.
    void exec(const std::string& sql) {
        auto done = database->with_lock([&](db::Session& s) { return s.exec(sql); });
        ASSERT_TRUE(done) << done.error().display();
    }
    // Each row becomes one string such as "0:codex:-:idle", where the dash stands for a null
    // model. A failed query gives "(failed)", so it cannot pass for a hive without slots.
    std::vector<std::string> slots(const std::string& hive) {
        auto rows = database->with_lock([&](db::Session& s) {
            return s.query_list(
                "SELECT slot_index || ':' || cli_name || ':' || coalesce(model_variant, '-') || ':' || current_status "
                "FROM hive_clis WHERE hive_id = ?1 ORDER BY slot_index",
                [](db::sqlite::Row& r) { return r.text(0); }, hive);
        });
        return rows.value_or(std::vector<std::string>{"(failed)"});
    }
    // An error gives -1, which fails both the check for 5 and the check for more than 5.
    std::int64_t updated_at(const std::string& hive) {
        return database
            ->with_lock([&](db::Session& s) {
                return s.query_one("SELECT updated_at FROM hives WHERE id = ?1",
                                   [](db::sqlite::Row& r) { return r.int64(0); }, hive);
            })
            .value_or(-1);
    }
};

TEST_F(WorkerSlotsTest, SpawnTrimsTheIdAndAddsSlotsAtTheEnd) {
    // The \t is a JSON escape inside the raw string, so the id really ends in a tab. The blank
    // model becomes null, while the folder is only trimmed to "src".
    auto first = h.call("worker_spawn",
                        R"({"hiveId":"h1","config":{"cli_id":"  codex\t","model_variant":"  ","working_dir":" src ","custom_command":null}})");
    ASSERT_TRUE(first.ok) << first.json;
    auto slot = json::parse(first.json);
    // The id is made during the call, so the expected answer is built from it; 36 is the length of
    // a UUID written with hyphens.
    const std::string id = slot->find("slot_id")->as_string();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(first.json, R"({"slot_id":")" + id +
                              R"(","slot_index":0,"hive_id":"h1","cli_id":"codex","model_variant":null,"working_dir":"src","custom_command":null})");
    EXPECT_GT(updated_at("h1"), 5);

    // The config may also be an array in field order, and the trailing fields may be left out.
    auto second = h.call("worker_spawn", R"({"hiveId":"h1","config":["claude","opus"]})");
    ASSERT_TRUE(second.ok) << second.json;
    EXPECT_NE(second.json.find(R"("slot_index":1,"hive_id":"h1","cli_id":"claude","model_variant":"opus")"), std::string::npos);
    EXPECT_EQ(slots("h1"), (std::vector<std::string>{"0:codex:-:idle", "1:claude:opus:idle"}));

    // A gap left by removed slots: the next index follows the highest.
    exec("INSERT INTO hive_clis (id, hive_id, slot_index, cli_name) VALUES ('x3', 'h1', 3, 'aider')");
    // With indexes 0, 1 and 3 taken the next is 4. Counting rows would give 3, which is in use,
    // and filling the gap would give 2.
    auto after_gap = h.call("worker_spawn", R"({"hiveId":"h1","config":{"cli_id":"goose"}})");
    EXPECT_NE(after_gap.json.find(R"("slot_index":4)"), std::string::npos) << after_gap.json;

    EXPECT_EQ(h.call("worker_remove_slot", R"({"slotId":")" + id + R"("})").json, "null");
    // Removing an unknown slot succeeds too, so repeating a removal does no harm.
    EXPECT_EQ(h.call("worker_remove_slot", R"({"slotId":"no-such-slot"})").json, "null");
    // The remaining slots keep their indexes; nothing moves up after a removal.
    EXPECT_EQ(slots("h1"), (std::vector<std::string>{"1:claude:opus:idle", "3:aider:-:idle", "4:goose:-:idle"}));
}

TEST_F(WorkerSlotsTest, RefusalsAnswerWorkerSpawnErrorsAndWriteNothing) {
    struct Case {
        std::string args, error;
    };
    // The CLI id is trimmed, Unicode spaces included, and quoted in trimmed form, but its case
    // counts. The hive id is not trimmed, so " h1" is unknown and leaves two spaces in the
    // message. The last two rows fail while the arguments are read and therefore answer a plain
    // string without a kind.
    const Case cases[] = {
        {R"({"hiveId":"h1","config":{"cli_id":" \u3000 "}})", R"({"kind":"invalid","message":"cli_id cannot be empty"})"},
        {R"({"hiveId":"h1","config":{"cli_id":"Codex"}})", R"({"kind":"unknown_cli","message":"Codex"})"},
        {R"({"hiveId":"h1","config":{"cli_id":" nope "}})", R"({"kind":"unknown_cli","message":"nope"})"},
        {R"({"hiveId":"h2","config":{"cli_id":"codex"}})", R"({"kind":"invalid","message":"hive h2"})"},
        {R"({"hiveId":" h1","config":{"cli_id":"codex"}})", R"({"kind":"invalid","message":"hive  h1"})"},
        {R"({"hiveId":"h1","config":{"model_variant":"x"}})",
         R"("invalid args `config` for command `worker_spawn`: missing field `cli_id`")"},
        {R"({"hiveId":"h1","config":7})",
         R"("invalid args `config` for command `worker_spawn`: invalid type: integer `7`, expected struct WorkerSpawnConfig")"},
    };
    for (const auto& c : cases) {
        auto answer = h.call("worker_spawn", c.args);
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.json, c.error) << c.args;
    }
    // Checked after all the cases, so a single refusal that wrote a slot or touched the hive would
    // show here.
    EXPECT_TRUE(slots("h1").empty());
    EXPECT_TRUE(slots("h2").empty());
    EXPECT_EQ(updated_at("h1"), 5);
}

TEST_F(WorkerSlotsTest, AFailingDatabaseAnswersKindDbWithTheDisplayText) {
    // Without the table any statement on slots fails, while the hives table stays readable for the
    // last check.
    exec("DROP TABLE hive_clis");
    EXPECT_EQ(h.call("worker_spawn", R"({"hiveId":"h1","config":{"cli_id":"codex"}})").json,
              R"({"kind":"db","message":"sqlite error: no such table: hive_clis"})");
    EXPECT_EQ(h.call("worker_remove_slot", R"({"slotId":"s"})").json,
              R"({"kind":"db","message":"sqlite error: no such table: hive_clis"})");
    EXPECT_EQ(updated_at("h1"), 5) << "the transaction was rolled back";
}

}  // namespace
}  // namespace quellorn::testing
