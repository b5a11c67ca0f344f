// Launching a hive: one transaction for the row and its slots, the recent hive
// and layout recorded, the memory folder seeded; and the slot listing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "db/temp_folder.hpp"
#include "hives/command_fixture.hpp"

namespace quellorn::testing {
namespace {

class HiveLaunch : public CommandsTest {
protected:
    std::string config(const std::string& id, const std::string& name, const std::string& slots,
                       const std::string& extra = "", const std::string& path = "/nowhere") {
        return R"({"config":{"hive_id":")" + id + R"(","name":)" + quoted(name) + R"(,"path":)" + quoted(path) +
               R"(,"color":"jade","layout_json":"{\"version\":1}","init_vrask_memory":false,"slots":)" + slots +
               extra + "}}";
    }
    // Every row of every table the launch writes, to show that nothing changed.
    std::vector<std::string> written_rows() {
        std::vector<std::string> rows;
        for (const char* sql :
             {"SELECT id || '|' || name || '|' || color || '|' || updated_at FROM hives ORDER BY id",
              "SELECT id || '|' || cli_name FROM hive_clis ORDER BY id",
              "SELECT hive_id || '|' || name FROM recent_hives ORDER BY hive_id",
              "SELECT layout_json FROM recent_layouts ORDER BY layout_json"})
            for (auto& row : column_texts(*db, sql)) rows.push_back(row);
        return rows;
    }
};

TEST_F(HiveLaunch, WritesTheHiveItsSlotsAndTheRecentEntries) {
    auto launched = ok("hive_launch", config("h1", " Apollo ", R"([{"cli_id":"claude"},["codex","o3",null,"run"]])"));
    EXPECT_EQ(launched, R"({"hive_id":"h1","slot_ids":["h1:0","h1:1"]})");
    EXPECT_EQ(ok("hive_list_clis", R"({"hiveId":"h1"})"),
              R"([{"id":"h1:0","hive_id":"h1","slot_index":0,"cli_name":"claude","model_variant":null,)"
              R"("working_dir":null,"custom_command":null},)"
              R"({"id":"h1:1","hive_id":"h1","slot_index":1,"cli_name":"codex","model_variant":"o3",)"
              R"("working_dir":null,"custom_command":"run"}])");
    EXPECT_EQ(column_texts(*db, "SELECT current_status || ' ' || coalesce(spawned_at, 'null') FROM hive_clis"),
              (std::vector<std::string>{"idle null", "idle null"}));
    auto hive = value("hive_get", R"({"id":"h1"})");
    EXPECT_EQ(member(hive, "name"), R"("Apollo")");
    EXPECT_EQ(member(hive, "layout_json"), R"("{\"version\":1}")");
    EXPECT_EQ(member(hive, "shell_path"), "null");
    EXPECT_EQ(column_texts(*db, "SELECT name || '|' || cli_distribution_json FROM recent_hives WHERE hive_id = 'h1'"),
              std::vector<std::string>{
                  R"(Apollo|[{"cli_id":"claude","model_variant":null,"working_dir":null,"custom_command":null},)"
                  R"({"cli_id":"codex","model_variant":"o3","working_dir":null,"custom_command":"run"}])"});
    EXPECT_EQ(column_texts(*db, "SELECT layout_json FROM recent_layouts"), std::vector<std::string>{R"({"version":1})"});
}

TEST_F(HiveLaunch, ARelaunchKeepsTheStoredHiveAndReplacesItsSlots) {
    ok("hive_launch", config("h1", "Apollo", R"([{"cli_id":"claude"},{"cli_id":"codex"}])",
                             R"(,"current_room_preset":"duo")"));
    exec_ok(*db, "UPDATE hives SET created_at = 7, updated_at = 8 WHERE id = 'h1'");
    auto relaunched = ok("hive_launch", R"({"config":{"hive_id":"h1","name":"Zeus","path":"/elsewhere","color":"red",)"
                                        R"("layout_json":"[]","init_vrask_memory":false,"slots":[)"
                                        R"({"cli_id":"aider"},{"cli_id":"aider"},{"cli_id":" claude "}]}})");
    EXPECT_EQ(relaunched, R"({"hive_id":"h1","slot_ids":["h1:0","h1:1","h1:2"]})");
    auto hive = value("hive_get", R"({"id":"h1"})");
    EXPECT_EQ(member(hive, "name"), R"("Apollo")");
    EXPECT_EQ(member(hive, "color"), R"("jade")");
    EXPECT_EQ(member(hive, "path"), R"("/nowhere")");
    EXPECT_EQ(member(hive, "current_room_preset"), R"("duo")");
    EXPECT_EQ(member(hive, "created_at") + "," + member(hive, "updated_at"), "7,8");
    // The CLI id is stored as sent, spaces and all.
    EXPECT_EQ(column_texts(*db, "SELECT id || '=' || cli_name FROM hive_clis ORDER BY slot_index"),
              (std::vector<std::string>{"h1:0=aider", "h1:1=aider", "h1:2= claude "}));
    // The recent entry shows the stored hive, with the new request's slots.
    EXPECT_EQ(column_texts(*db, "SELECT name || '|' || path || '|' || color FROM recent_hives"),
              std::vector<std::string>{"Apollo|/nowhere|jade"});
    EXPECT_EQ(count("SELECT count(*) FROM recent_hives WHERE cli_distribution_json LIKE '%aider%'"), 1);
}

TEST_F(HiveLaunch, AnArchivedHiveIsRelaunchedAndStaysArchived) {
    ok("hive_launch", config("h1", "Apollo", R"([{"cli_id":"claude"}])"));
    ok("hive_archive", R"({"id":"h1"})");
    ok("hive_launch", config("h1", "Apollo", R"([{"cli_id":"goose"},{"cli_id":"goose"}])"));
    EXPECT_EQ(count("SELECT count(*) FROM hive_clis WHERE hive_id = 'h1' AND cli_name = 'goose'"), 2);
    EXPECT_NE(member(value("hive_get", R"({"id":"h1"})"), "archived_at"), "null");
}

TEST_F(HiveLaunch, RefusedRequestsWriteNothing) {
    ok("hive_launch", config("kept", "Kept", R"([{"cli_id":"claude"}])"));
    const auto before = written_rows();
    struct Case {
        std::string args;
        std::string reply;
    };
    const Case cases[] = {
        {config("h", " ", "[]"), R"({"kind":"invalid","message":"at least one slot is required"})"},
        {config("h", " ", R"([{"cli_id":"claude"}])"), R"({"kind":"invalid","message":"name cannot be empty"})"},
        {R"({"config":{"hive_id":"h","name":"n","path":"/p","color":"Jade","layout_json":"{nope","init_vrask_memory":false,"slots":[{"cli_id":"c"}]}})",
         R"({"kind":"invalid","message":"layout_json: key must be a string at line 1 column 2"})"},
        {R"({"config":{"hive_id":"h","name":"n","path":"/p","color":"Jade","layout_json":"null","init_vrask_memory":false,"slots":[{"cli_id":"c"}]}})",
         R"({"kind":"db","message":"invalid input: invalid color: Jade"})"},
        {config("h", std::string(101, 'x'), R"([{"cli_id":"claude"}])"),
         R"j({"kind":"db","message":"invalid input: name too long (max 100 chars)"})j"},
        {config("h", "n", R"([{"cli_id":"claude"},{"cli_id":"   "}])"),
         R"({"kind":"db","message":"invalid input: cli_id cannot be empty"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(refused("hive_launch", c.args), c.reply) << c.args;
    EXPECT_EQ(written_rows(), before);
}

TEST_F(HiveLaunch, AnyJsonValueIsALayout) {
    for (const std::string layout : {"null", "[]", "42", "\"text\""}) {
        auto args = R"({"config":{"hive_id":"h","name":"n","path":"/p","color":"sky","layout_json":)" + quoted(layout) +
                    R"(,"init_vrask_memory":false,"slots":[{"cli_id":"c"}]}})";
        EXPECT_EQ(ok("hive_launch", args), R"({"hive_id":"h","slot_ids":["h:0"]})") << layout;
    }
}

TEST_F(HiveLaunch, AFailedTransactionRollsBackTheNewHive) {
    // A slot row that already exists under another hive makes the slot insert fail.
    ok("hive_launch", config("a", "A", R"([{"cli_id":"claude"}])"));
    exec_ok(*db, "UPDATE hive_clis SET hive_id = 'a', id = 'b:0' WHERE id = 'a:0'");
    auto reply = refused("hive_launch", config("b", "B", R"([{"cli_id":"claude"}])"));
    EXPECT_EQ(reply.rfind(R"({"kind":"db","message":"sqlite error: UNIQUE constraint failed: hive_clis.id)", 0), 0u)
        << reply;
    EXPECT_EQ(count("SELECT count(*) FROM hives WHERE id = 'b'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM recent_hives WHERE hive_id = 'b'"), 0);
}

TEST_F(HiveLaunch, SeedsTheMemoryFolderWhenAsked) {
    TempFolder project;
    auto args = config("h1", "Apollo", R"([{"cli_id":"claude"}])", "", project.path().string());
    args.replace(args.find(R"("init_vrask_memory":false)"), 25, R"("init_vrask_memory":true)");
    ok("hive_launch", args);
    const auto folder = project.path() / ".quellorn" / "memories";
    EXPECT_EQ(read_bytes(folder / "MEMORY.md"), "# Memory index\n\nNew memories will be linked here as you create them.\n");
    EXPECT_EQ(read_bytes(folder / "config.json"), "{\n  \"hive_id\": \"h1\",\n  \"schema_version\": 1\n}");
}

TEST_F(HiveLaunch, AMemoryFolderFailureWritesNothing) {
    auto args = config("h1", "Apollo", R"([{"cli_id":"claude"}])", "", "/no/such/folder");
    args.replace(args.find(R"("init_vrask_memory":false)"), 25, R"("init_vrask_memory":true)");
    EXPECT_EQ(refused("hive_launch", args),
              R"({"kind":"vrask_memory_init","message":"hive root does not exist: /no/such/folder"})");
    EXPECT_TRUE(written_rows().empty());

    // A relaunch keeps what the hive had: its row and its slots.
    ok("hive_launch", config("h2", "Hermes", R"([{"cli_id":"claude"},{"cli_id":"codex"}])", "", "/no/such/folder"));
    const auto before = written_rows();
    auto relaunch = config("h2", "Hermes", R"([{"cli_id":"aider"}])", "", "/no/such/folder");
    relaunch.replace(relaunch.find(R"("init_vrask_memory":false)"), 25, R"("init_vrask_memory":true)");
    EXPECT_EQ(refused("hive_launch", relaunch),
              R"({"kind":"vrask_memory_init","message":"hive root does not exist: /no/such/folder"})");
    EXPECT_EQ(written_rows(), before);
}

TEST_F(HiveLaunch, AMemoryFolderThatIsALinkIsNotFollowed) {
    TempFolder project;
    TempFolder elsewhere;
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (project.path() / ".quellorn").c_str()), 0);
    auto args = config("h1", "Apollo", R"([{"cli_id":"claude"}])", "", project.path().string());
    args.replace(args.find(R"("init_vrask_memory":false)"), 25, R"("init_vrask_memory":true)");
    EXPECT_EQ(refused("hive_launch", args),
              R"({"kind":"vrask_memory_init","message":"io error: Too many levels of symbolic links"})");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    EXPECT_TRUE(written_rows().empty());
}

TEST_F(HiveLaunch, ARefusedRecentEntryDoesNotStopTheLaunch) {
    // A blank path is refused by the recent hives; the launch goes on.
    auto args = config("h1", "Apollo", R"([{"cli_id":"claude"}])", "", "  ");
    EXPECT_EQ(ok("hive_launch", args), R"({"hive_id":"h1","slot_ids":["h1:0"]})");
    EXPECT_EQ(count("SELECT count(*) FROM recent_hives"), 0);
}

TEST_F(HiveLaunch, SlotListingDoesNotLookAtTheHive) {
    EXPECT_EQ(ok("hive_list_clis", R"({"hiveId":"ghost"})"), "[]");
    ok("hive_launch", config("h1", "Apollo", R"([{"cli_id":"a"},{"cli_id":"b"},{"cli_id":"c"}])"));
    exec_ok(*db, "DELETE FROM hive_clis WHERE id = 'h1:1'");
    ok("hive_archive", R"({"id":"h1"})");
    auto list = value("hive_list_clis", R"({"hiveId":"h1"})");
    ASSERT_EQ(list.as_array().size(), 2u);
    EXPECT_EQ(member(list.as_array()[1], "slot_index"), "2");
}

TEST_F(HiveLaunch, AdHocIdsHashThePathAsReceived) {
    const std::string id = value("recent_hives_ad_hoc_id", R"({"path":"/home/u/Project"})").as_string();
    EXPECT_EQ(id.size(), 23u);
    EXPECT_EQ(id.rfind("ad_hoc:", 0), 0u);
    EXPECT_EQ(value("recent_hives_ad_hoc_id", R"({"path":"/home/u/Project"})").as_string(), id);
    for (const char* other : {"/home/u/project", "/home/u/Project ", "\\\\home\\\\u\\\\Project"})
        EXPECT_NE(value("recent_hives_ad_hoc_id", std::string(R"({"path":")") + other + "\"}").as_string(), id);
    EXPECT_EQ(ok("recent_hives_ad_hoc_id", R"({"path":""})"), R"("ad_hoc:2d06800538d394c2")");
    EXPECT_EQ(refused("recent_hives_ad_hoc_id", R"({"path":7})"),
              R"("invalid args `path` for command `recent_hives_ad_hoc_id`: invalid type: integer `7`, expected a string")");
}

}  // namespace
}  // namespace quellorn::testing
