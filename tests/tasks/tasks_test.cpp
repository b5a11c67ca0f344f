// Tasks through the commands: positions per column, titles, the start and
// completion stamps, list order, lenient reading of stored lists, and the
// input records.
#include <gtest/gtest.h>

#include <cmath>

#include "hives/command_fixture.hpp"
#include "tasks/task_store.hpp"

namespace quellorn::testing {
namespace {

// Runs the task commands by name with JSON arguments and compares replies and errors, mostly as
// exact text. The create and update helpers wrap a list of members into the input record, so a
// test writes only what stands between the inner braces. Hives h1 and h2 exist before each test
// body, because a task's hive_id has to name a stored hive. Where commands cannot produce a state,
// tests write columns through SQL on db, and they call tasks::tasks_reorder directly for numbers
// JSON cannot spell. Within one test the rows accumulate, so expected positions and list orders
// depend on the steps before them.
class Tasks : public CommandsTest {
protected:
    void SetUp() override {
        // The base set-up goes first, because the two hive_create calls already run through its
        // helpers.
        CommandsTest::SetUp();
        ok("hive_create", R"({"input":{"id":"h1","name":"One","path":"/p","color":"jade"}})");
        ok("hive_create", R"({"input":{"id":"h2","name":"Two","path":"/p","color":"jade"}})");
    }
    // The text in fields is pasted in unescaped: "title":"a" becomes {"input":{"title":"a"}}. A
    // string with special characters has to go through quoted first.
    json::Value create(const std::string& fields) { return value("tasks_create", R"({"input":{)" + fields + "}}"); }
    // Wraps fields the same way as create, but expects a refusal and returns the error text for
    // comparison.
    std::string create_refused(const std::string& fields) {
        return refused("tasks_create", R"({"input":{)" + fields + "}}");
    }
    json::Value update(const std::string& fields) { return value("tasks_update", R"({"input":{)" + fields + "}}"); }
    // The position is pasted without quotes, so a caller chooses the exact JSON spelling of the
    // number, such as 1.5e3. The id and status are pasted between quotes and must not need
    // escaping.
    json::Value move(const std::string& id, const std::string& status, const std::string& position) {
        return value("tasks_reorder", R"({"input":{"task_id":")" + id + R"(","new_status":")" + status +
                                          R"(","new_position":)" + position + "}}");
    }
    // Sets a task's stamps back so that a later write shows whether it changed them.
    void stamps(const std::string& id, const std::string& started, const std::string& completed) {
        // Both values are SQL text, not bound parameters, which lets a caller pass null to clear a
        // stamp as well as a number to set one.
        exec_ok(*db, "UPDATE tasks SET started_at = " + started + ", completed_at = " + completed + " WHERE id = '" +
                         id + "'");
    }
};

// The count is in units, not bytes: a three-byte character repeated 200 times gives 600 bytes.
std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

TEST_F(Tasks, CreateAnswersTheStoredTaskWithItsDefaults) {
    const std::string reply = ok("tasks_create", R"({"input":{"title":"  Fix login  "}})");
    auto task = *json::parse(reply);
    const std::string id = task.find("id")->as_string();
    // The generated part differs from run to run, so only the prefix and the total length of 41
    // are checked.
    EXPECT_EQ(id.size(), 5u + 36u);
    EXPECT_EQ(id.rfind("task_", 0), 0u);
    // The whole reply is compared as text, which fixes the member order too. The id and created_at
    // are taken from the reply itself because they cannot be known beforehand.
    EXPECT_EQ(reply, R"({"id":")" + id +
                         R"(","hive_id":null,"parent_task_id":null,"title":"Fix login","description":"",)"
                         R"("status":"backlog","priority":"medium","position":1024.0,"tags":[],"assigned_worker_id":null,)"
                         R"("required_capability":null,"deps":[],"acceptance_criteria":[],"created_at":)" +
                         member(task, "created_at") + R"(,"started_at":null,"completed_at":null,"room_preset_id":null})");
    EXPECT_EQ(ok("tasks_get", R"({"id":")" + id + "\"}"), reply);
}

TEST_F(Tasks, EveryMemberIsStoredAndReadBack) {
    // The parent "p" and the dependency "t0" name no stored task, yet creation accepts them; only
    // the hive has to exist. The criteria use three accepted forms: an object without done, a full
    // pair, and an array holding the text alone.
    auto task = create(R"("id":"t1","hive_id":"h1","parent_task_id":"p","title":"T","description":"d\n**x**",)"
                       R"("status":"review","priority":"critical","tags":["a","b"],"assigned_worker_id":"w",)"
                       R"("required_capability":"code-gen","deps":["t0"],"room_preset_id":"duo",)"
                       R"("acceptance_criteria":[{"text":"builds"},["tests pass",true],["docs"]])");
    // All three criterion forms come back as objects with text and done, where a done that was
    // left out reads as false.
    EXPECT_EQ(ok("tasks_get", R"({"id":"t1"})"),
              R"({"id":"t1","hive_id":"h1","parent_task_id":"p","title":"T","description":"d\n**x**",)"
              R"("status":"review","priority":"critical","position":1024.0,"tags":["a","b"],"assigned_worker_id":"w",)"
              R"("required_capability":"code-gen","deps":["t0"],"acceptance_criteria":[{"text":"builds","done":false},)"
              R"({"text":"tests pass","done":true},{"text":"docs","done":false}],"created_at":)" +
                  member(task, "created_at") + R"(,"started_at":null,"completed_at":null,"room_preset_id":"duo"})");
    // The columns themselves hold the normalised objects, so the rewriting happens on the way in
    // and not just when a task is read.
    EXPECT_EQ(column_texts(*db, "SELECT tags_json || ' ' || deps_json || ' ' || acceptance_criteria_json FROM tasks"),
              std::vector<std::string>{R"(["a","b"] ["t0"] [{"text":"builds","done":false},)"
                                       R"({"text":"tests pass","done":true},{"text":"docs","done":false}])"});
}

TEST_F(Tasks, EachColumnCountsItsOwnPositions) {
    // A column here is a hive together with a status. The first card gets 1024 and the next one
    // 2048; another hive, another status or no hive at all starts again at 1024. Card f is the
    // second without a hive, after d, hence 2048.
    EXPECT_EQ(member(create(R"("title":"a","hive_id":"h1")"), "position"), "1024.0");
    EXPECT_EQ(member(create(R"("title":"b","hive_id":"h1")"), "position"), "2048.0");
    EXPECT_EQ(member(create(R"("title":"c","hive_id":"h2")"), "position"), "1024.0");
    EXPECT_EQ(member(create(R"("title":"d")"), "position"), "1024.0");
    EXPECT_EQ(member(create(R"("title":"e","hive_id":"h1","status":"active")"), "position"), "1024.0");
    EXPECT_EQ(member(create(R"("title":"f")"), "position"), "2048.0");
    // After a moved card the next one goes past the highest, whatever it is.
    auto g = create(R"("title":"g","hive_id":"h2")");
    // In h2, c holds 1024 and g got 2048. Once g sits at -5.5 the highest is c again, so h gets
    // 1024 + 1024 = 2048. Numbering by the count of cards would have given 3072.
    move(g.find("id")->as_string(), "backlog", "-5.5");
    EXPECT_EQ(member(create(R"("title":"h","hive_id":"h2")"), "position"), "2048.0");
}

TEST_F(Tasks, TitleRules) {
    // The limit is inclusive: 200 characters pass and 201 are refused below.
    EXPECT_EQ(member(create(R"("title":)" + quoted(repeat("a", 200))), "title"), quoted(repeat("a", 200)));
    // This title takes 600 bytes but counts as 200, so the limit is on characters and not on
    // bytes.
    EXPECT_EQ(member(create(R"("title":)" + quoted(repeat("\xE4\xB8\xAD", 200))), "title"),
              quoted(repeat("\xE4\xB8\xAD", 200)));
    // Creation counts the trimmed title.
    create(R"("title":)" + quoted("  " + repeat("a", 199) + "  "));
    struct Case {
        std::string title;
        std::string error;
    };
    // The blank and the empty title give the same error, since the check for emptiness also looks
    // at the trimmed text.
    const Case cases[] = {{repeat("a", 201), "title too long (max 200 chars)"},
                          {repeat("\xE4\xB8\xAD", 201), "title too long (max 200 chars)"},
                          {"   ", "title cannot be empty"},
                          {"", "title cannot be empty"}};
    for (const Case& c : cases) EXPECT_EQ(create_refused(R"("title":)" + quoted(c.title)), db_error("invalid", c.error));

    create(R"("id":"t","title":"x")");
    // An update counts the title as sent.
    EXPECT_EQ(refused("tasks_update", R"({"input":{"id":"t","title":)" + quoted("  " + repeat("a", 199) + "  ") + "}}"),
              db_error("invalid", "title too long (max 200 chars)"));
    // Only the length is taken before trimming. A single space still counts as empty, and the
    // update below stores " y " as "y".
    EXPECT_EQ(refused("tasks_update", R"({"input":{"id":"t","title":" "}})"), db_error("invalid", "title cannot be empty"));
    EXPECT_EQ(member(update(R"("id":"t","title":" y ")"), "title"), R"("y")");
}

TEST_F(Tasks, StatusAndPriorityMustBeKnown) {
    // Both values are wrong, and the error names the status, so that check comes before the one on
    // the priority.
    EXPECT_EQ(create_refused(R"("title":"x","status":"later","priority":"urgent")"),
              db_error("invalid", "invalid status: later"));
    EXPECT_EQ(create_refused(R"("title":"x","priority":"urgent")"), db_error("invalid", "invalid priority: urgent"));
    // The status is also checked before the title, which is empty here. Names are case-sensitive:
    // "Done" is not "done".
    EXPECT_EQ(create_refused(R"("title":"","status":"Done")"), db_error("invalid", "invalid status: Done"));
    create(R"("id":"t","title":"x")");
    EXPECT_EQ(refused("tasks_update", R"({"input":{"id":"t","status":"open"}})"), db_error("invalid", "invalid status: open"));
    EXPECT_EQ(refused("tasks_update", R"({"input":{"id":"t","priority":"LOW"}})"), db_error("invalid", "invalid priority: LOW"));
    // A bad status is reported before a bad position (JSON carries no NaN, so the body is called here).
    auto moved = tasks::tasks_reorder(*db, {"t", "x", std::nan("")});
    // An assertion that ends the test is needed here, because the next line reads the error of the
    // result.
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), db::DbError::invalid("invalid status: x"));
}

TEST_F(Tasks, StampsFollowTheResultingStatus) {
    // Created done: no stamps; any later update stamps both.
    create(R"("id":"t","title":"x","status":"done")");
    EXPECT_EQ(member(value("tasks_get", R"({"id":"t"})"), "started_at"), "null");
    // The update touches only the description. The stamps follow the status the task has after the
    // write, not a change of status.
    auto task = update(R"("id":"t","description":"more")");
    EXPECT_NE(member(task, "started_at"), "null");
    // Both stamps come from one write and carry the same time.
    EXPECT_EQ(member(task, "started_at"), member(task, "completed_at"));

    // Stamps are written once: moves out of done and into the backlog keep them.
    stamps("t", "11", "22");
    // Each move starts from the status the previous one left, so the task leaves done, passes
    // through the backlog, enters done again and leaves it once more. The stamps have to stay 11
    // and 22 throughout.
    for (const char* status : {"active", "backlog", "done", "review"}) {
        task = move("t", status, "1");
        EXPECT_EQ(member(task, "started_at") + "," + member(task, "completed_at"), "11,22") << status;
    }

    create(R"("id":"u","title":"y")");
    // A move inside the backlog changes the position and starts nothing.
    task = move("u", "backlog", "5");
    EXPECT_EQ(member(task, "started_at"), "null");
    // Entering active sets the start alone; the completion stays null until the task is done.
    task = move("u", "active", "5");
    EXPECT_NE(member(task, "started_at"), "null");
    EXPECT_EQ(member(task, "completed_at"), "null");
    stamps("u", "11", "null");
    // Finishing through an update behaves like a move: the empty completion is filled while the
    // start of 11 is kept.
    task = update(R"("id":"u","status":"done")");
    EXPECT_EQ(member(task, "started_at"), "11");
    EXPECT_NE(member(task, "completed_at"), "null");
}

TEST_F(Tasks, UpdateLeavesWhatIsNotGiven) {
    create(R"("id":"t","title":"x","assigned_worker_id":"w1","tags":["a"],"room_preset_id":"duo",)"
           R"("acceptance_criteria":[["c",true]])");
    const std::string before = ok("tasks_get", R"({"id":"t"})");
    // A null member means the same as one left out, so the full reply has to match the earlier one
    // exactly, stamps and position included.
    EXPECT_EQ(ok("tasks_update", R"({"input":{"id":"t","assigned_worker_id":null,"tags":null,"title":null}})"), before);
    // An empty list is a value, unlike null: it replaces what was stored. This is how tags and
    // criteria are cleared.
    auto task = update(R"("id":"t","tags":[],"deps":["x","y"],"acceptance_criteria":[],"priority":"low",)"
                       R"("required_capability":"vision","room_preset_id":"quad")");
    EXPECT_EQ(member(task, "tags") + member(task, "deps") + member(task, "acceptance_criteria"), R"([]["x","y"][])");
    EXPECT_EQ(member(task, "priority") + member(task, "required_capability") + member(task, "room_preset_id"),
              R"("low""vision""quad")");
    // The earlier null did not clear the worker, and this update does not mention it, so w1 is
    // still there.
    EXPECT_EQ(member(task, "assigned_worker_id"), R"("w1")");
    // The positional form: ten elements, room_preset_id left off.
    task = value("tasks_update", R"({"input":["t","z",null,null,null,null,null,null,null,null]})");
    EXPECT_EQ(member(task, "title") + member(task, "room_preset_id"), R"("z""quad")");
}

TEST_F(Tasks, MovesCarryAnyFinitePosition) {
    create(R"("id":"t","title":"x")");
    // Negative, zero and fractional spellings are all taken, and so is an integer beyond the
    // signed 64-bit range.
    for (const char* position : {"-1", "1.5e3", "0", "18446744073709551615"}) {
        auto task = move("t", "review", position);
        EXPECT_EQ(member(task, "status"), R"("review")");
        // Compared as doubles, because the reply may spell the number differently from the
        // request.
        EXPECT_EQ(task.find("position")->to_double(), json::parse(position)->to_double());
    }
    // JSON carries no NaN or infinity; the body refuses them all the same.
    for (double position : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        // The status is valid, so the refusal can only be about the position.
        auto moved = tasks::tasks_reorder(*db, {"t", "done", position});
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), db::DbError::invalid("new_position must be finite"));
    }
    // The refused moves asked for done; the task still being in review shows that nothing was
    // written before the check.
    EXPECT_EQ(member(value("tasks_get", R"({"id":"t"})"), "status"), R"("review")");
    EXPECT_EQ(refused("tasks_reorder", R"({"input":{"task_id":"nope","new_status":"done","new_position":1}})"),
              db_error("not_found", "task nope"));
}

TEST_F(Tasks, ListsByStatusTextThenPosition) {
    create(R"("id":"b1","title":"x","hive_id":"h1")");
    create(R"("id":"r1","title":"x","hive_id":"h1","status":"review")");
    create(R"("id":"d1","title":"x","hive_id":"h2","status":"done")");
    create(R"("id":"a2","title":"x","status":"active")");
    create(R"("id":"a1","title":"x","hive_id":"h1","status":"active")");
    // Both active cards were created at 1024, each in its own column. Moving a1 to 1 makes the
    // order between a1 and a2 certain.
    move("a1", "active", "1");
    create(R"("id":"b0","title":"x")");
    // In the same way b0 goes to 0.5, ahead of b1 at 1024.
    move("b0", "backlog", "0.5");
    auto ids = [&](const std::string& args) {
        std::string out;
        const json::Value list = value("tasks_list", args);
        for (const auto& task : list.as_array()) out += task.find("id")->as_string() + " ";
        return out;
    };
    // Statuses sort as words: active, backlog, done, review. Cards of different hives and of none
    // are mixed within a status by position alone. A null hiveId means no filter.
    EXPECT_EQ(ids("{}"), "a1 a2 b0 b1 d1 r1 ");
    EXPECT_EQ(ids(R"({"hiveId":null})"), "a1 a2 b0 b1 d1 r1 ");
    // The filter drops d1, which belongs to h2, and also a2 and b0, which have no hive.
    EXPECT_EQ(ids(R"({"hiveId":"h1"})"), "a1 b1 r1 ");
    // An unknown hive gives an empty list and not an error.
    EXPECT_EQ(ids(R"({"hiveId":"nobody"})"), "");
}

TEST_F(Tasks, DamagedListColumnsReadAsEmptyLists) {
    // The lists start out filled, so an empty reading must come from the damaged text and not from
    // a default.
    create(R"("id":"t","title":"x","tags":["keep"],"deps":["d"],"acceptance_criteria":[["c",true]])");
    struct Case {
        const char* column;
        const char* stored;
        const char* reads;
    };
    // One bad element empties the whole list: ["a",3] does not keep the "a". White space around
    // the array is accepted, other trailing text is not. In a criterion an unknown member is
    // skipped, while a repeated or absent text spoils the list.
    const Case cases[] = {
        {"tags_json", "not json", "[]"},
        {"tags_json", "[\"a\",3]", "[]"},
        {"tags_json", " \t\r\n[\"a\"]\n ", R"(["a"])"},
        {"tags_json", "[\"a\"] x", "[]"},
        {"deps_json", "{}", "[]"},
        {"deps_json", "", "[]"},
        {"acceptance_criteria_json", R"([{"text":"a","done":true},{"done":true}])", "[]"},
        {"acceptance_criteria_json", R"([{"text":"a","note":5}])", R"([{"done":false,"text":"a"}])"},
        {"acceptance_criteria_json", R"([{"text":"a","text":"b"}])", "[]"},
        {"acceptance_criteria_json", R"( [{"text":"a","done":true}] )", R"([{"done":true,"text":"a"}])"},
        {"acceptance_criteria_json", R"([["a",true]])", R"([{"done":true,"text":"a"}])"},
        {"acceptance_criteria_json", "null", "[]"},
    };
    // (The replies are compared re-read, so objects show their members sorted.)
    for (const Case& c : cases) {
        // The stored text is bound as a parameter, so its quotes and brackets reach the column
        // unchanged; only the column name is pasted into the statement.
        auto stored = db->with_lock([&](db::Session& session) {
            return session.execute("UPDATE tasks SET " + std::string(c.column) + " = ?1 WHERE id = 't'",
                                   std::string_view(c.stored));
        });
        ASSERT_TRUE(stored);
        auto task = value("tasks_get", R"({"id":"t"})");
        const std::string member_name = std::string(c.column) == "tags_json"   ? "tags"
                                        : std::string(c.column) == "deps_json" ? "deps"
                                                                               : "acceptance_criteria";
        EXPECT_EQ(member(task, member_name), c.reads) << c.column << " = " << c.stored;
        // A damaged column costs just its own list; the task is still found and its other members
        // read normally.
        EXPECT_EQ(member(task, "title"), R"("x")");
    }
    // A value of another type in a list column is no text at all; it still reads as empty.
    exec_ok(*db, "UPDATE tasks SET tags_json = 5, deps_json = x'00ff' WHERE id = 't'");
    auto task = value("tasks_get", R"({"id":"t"})");
    EXPECT_EQ(member(task, "tags") + member(task, "deps"), "[][]");
    // The listing keeps the damaged task too, so one bad row does not make the whole list fail.
    EXPECT_EQ(value("tasks_list", "{}").as_array().size(), 1u);
}

TEST_F(Tasks, DatabaseRefusals) {
    // The missing hive is caught by the database's foreign key, so the error has the kind sqlite
    // and not invalid or not_found.
    auto reply = create_refused(R"("title":"x","hive_id":"ghost")");
    EXPECT_EQ(reply, db_error("sqlite", "FOREIGN KEY constraint failed"));
    create(R"("id":"same","title":"x")");
    reply = create_refused(R"("id":"same","title":"y")");
    // Only the start of the message is compared, which leaves open what follows the column name.
    EXPECT_EQ(reply.rfind(R"({"kind":"sqlite","message":"UNIQUE constraint failed: tasks.id)", 0), 0u) << reply;
    for (const char* command : {"tasks_get", "tasks_delete"})
        EXPECT_EQ(refused(command, R"({"id":"ghost"})"), db_error("not_found", "task ghost"));
    EXPECT_EQ(refused("tasks_update", R"({"input":{"id":"ghost","title":"t"}})"), db_error("not_found", "task ghost"));
}

TEST_F(Tasks, DeletingATaskClearsTheFocusOfItsHives) {
    create(R"("id":"t","title":"x","hive_id":"h1")");
    ok("hive_link_task", R"({"hiveId":"h1","taskId":"t"})");
    // The task belongs to h1 but is linked to h2 as well, so the deletion has to clear hives other
    // than the task's own.
    ok("hive_link_task", R"({"hiveId":"h2","taskId":"t"})");
    EXPECT_EQ(ok("tasks_delete", R"({"id":"t"})"), "null");
    EXPECT_EQ(count("SELECT count(*) FROM hives WHERE current_task_id IS NOT NULL"), 0);
    EXPECT_EQ(refused("tasks_get", R"({"id":"t"})"), db_error("not_found", "task t"));
}

TEST_F(Tasks, InputsAreReadByTheirRecordRules) {
    struct Case {
        std::string command;
        std::string input;
        std::string reason;
    };
    // These errors come from reading the record, before the command's own rules apply. When title
    // and another member both have a wrong type, the other one is reported: title 7 with status 1
    // names the 1. Creation refuses null for status and deps, which an update would take as not
    // given.
    const Case cases[] = {
        {"tasks_create", "{}", "missing field `title`"},
        {"tasks_create", R"({"Title":"x"})", "missing field `title`"},
        {"tasks_create", R"({"title":7,"status":1})", "invalid type: integer `1`, expected a string"},
        {"tasks_create", R"({"title":5,"tags":"x"})", "invalid type: string \"x\", expected a sequence"},
        {"tasks_create", R"({"title":"x","status":null})", "invalid type: null, expected a string"},
        {"tasks_create", R"({"title":"x","deps":null})", "invalid type: null, expected a sequence"},
        {"tasks_create", R"({"title":"x","tags":["a",3]})", "invalid type: integer `3`, expected a string"},
        {"tasks_create", R"({"title":"x","acceptance_criteria":["builds"]})",
         "invalid type: string \"builds\", expected struct AcceptanceCriterion"},
        {"tasks_create", R"({"title":"x","acceptance_criteria":[{"done":true}]})", "missing field `text`"},
        {"tasks_create", R"({"title":"x","acceptance_criteria":[[]]})",
         "invalid length 0, expected struct AcceptanceCriterion with 2 elements"},
        {"tasks_create", R"({"title":"x","acceptance_criteria":[{"text":"a","done":null}]})",
         "invalid type: null, expected a boolean"},
        {"tasks_create", R"(["t1",null,null])", "invalid length 3, expected struct CreateTaskInput with 13 elements"},
        {"tasks_create", "null", "invalid type: null, expected struct CreateTaskInput"},
        {"tasks_update", R"(["t","a",null,null,null,null,null,null,null])",
         "invalid length 9, expected struct UpdateTaskInput with 11 elements"},
        {"tasks_reorder", R"({"task_id":"t","new_status":"done","new_position":true})",
         "invalid type: boolean `true`, expected f64"},
        {"tasks_reorder", R"(["t","review"])", "invalid length 2, expected struct ReorderTaskInput with 3 elements"},
        {"task_attachments_upload", R"({"task_id":"t","filename":"f","mime_type":null,"data_base64":""})",
         "invalid type: null, expected a string"},
        {"task_attachments_upload", R"({"task_id":"t","filename":"f","mime_type":"m"})", "missing field `data_base64`"},
    };
    // A reading error is a plain JSON string naming the argument and the command, unlike the
    // objects with a kind that the command bodies answer.
    for (const Case& c : cases)
        EXPECT_EQ(refused(c.command, R"({"input":)" + c.input + "}"),
                  quoted("invalid args `input` for command `" + c.command + "`: " + c.reason))
            << c.input;
    // This command takes its ids as separate arguments, so the message names hiveId and not input.
    EXPECT_EQ(refused("task_set_primary_hive", R"({"taskId":"t","hiveId":null})"),
              quoted("invalid args `hiveId` for command `task_set_primary_hive`: invalid type: null, expected a string"));
    // The positional form names the members up to the title.
    EXPECT_EQ(member(value("tasks_create", R"({"input":["t1",null,null,"Fix login"]})"), "id"), R"("t1")");
}

}  // namespace
}  // namespace quellorn::testing
