// Each wrapper reads its arguments in order, then takes its managed state, calls
// one body and answers its result as JSON or its DbError as {"kind","message"};
// task_attachments_open alone fails with a plain text.
#include "app/commands/task_wrappers.hpp"

#include <string>

#include "app/invocation.hpp"
#include "commands/task_hive_link.hpp"
#include "db/db.hpp"
#include "platform/opener.hpp"
#include "tasks/attachment_store.hpp"
#include "tasks/task_store.hpp"

namespace quellorn::app::commands {

namespace {

using db::Db;

// Building `inv` first moves the call and its reply into it, so every later step can answer. A
// failed read has already sent its error, which is why a bare return is enough; answering once
// more would use a reply already moved from.
void invoke_tasks_create(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "tasks_create", env.states);
    auto input = inv.arg<tasks::CreateTaskInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::tasks_create(*db, *input));
}

// The state arrives as a shared pointer, so the database object stays alive until the body has
// returned and the reply is sent.
void invoke_tasks_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "tasks_get", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::tasks_get(*db, *id));
}

// `optional_arg` nests two optionals, and `!hive_id` tests only the outer one, which is empty when
// the argument was malformed and the call is answered. With {"hiveId": null} or no such key the
// outer is set and the inner is none, so the body still runs and receives none; with "h1" it
// receives that text.
void invoke_tasks_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "tasks_list", env.states);
    auto hive_id = inv.optional_arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::tasks_list(*db, *hive_id));
}

// The whole record comes from the one key `input`; a value that does not read as an
// UpdateTaskInput is answered before the database is looked up.
void invoke_tasks_update(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "tasks_update", env.states);
    auto input = inv.arg<tasks::UpdateTaskInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::tasks_update(*db, *input));
}

void invoke_tasks_reorder(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "tasks_reorder", env.states);
    auto input = inv.arg<tasks::ReorderTaskInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::tasks_reorder(*db, *input));
}

// `answer` picks its overload from the body's return type: a body without a value answers null,
// one with a value answers it as JSON.
void invoke_tasks_delete(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "tasks_delete", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::tasks_delete(*db, *id));
}

// The full `quellorn::commands` is needed: inside this namespace a bare `commands` finds
// `quellorn::app::commands` instead.
void invoke_task_start_working(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "task_start_working", env.states);
    auto task_id = inv.arg<std::string>("taskId");
    if (!task_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(quellorn::commands::task_start_working(*db, *task_id));
}

// The task comes first here, both in reading and in the body's parameters. When both keys are
// missing the error names `taskId`, since reading stops at the first failure.
void invoke_task_set_primary_hive(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "task_set_primary_hive", env.states);
    auto task_id = inv.arg<std::string>("taskId");
    if (!task_id) return;
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(quellorn::commands::task_set_primary_hive(*db, *task_id, *hive_id));
}

// The hive comes first, the reverse of task_set_primary_hive. Both ids are plain strings, so the
// compiler would not notice a swap.
void invoke_hive_link_task(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_link_task", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto task_id = inv.arg<std::string>("taskId");
    if (!task_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(quellorn::commands::hive_link_task(*db, *hive_id, *task_id));
}

// Unlike hive_link_task, the body is given only the hive.
void invoke_hive_unlink_task(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_unlink_task", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(quellorn::commands::hive_unlink_task(*db, *hive_id));
}

void invoke_task_attachments_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "task_attachments_list", env.states);
    auto task_id = inv.arg<std::string>("taskId");
    if (!task_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::task_attachments_list(*db, *task_id));
}

// The application handle comes first: it knows the data folder the files go to.
void invoke_task_attachments_upload(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "task_attachments_upload", env.states);
    auto input = inv.arg<tasks::UploadTaskAttachmentInput>("input");
    if (!input) return;
    AppHandlePtr app = inv.app();
    auto db = inv.state<Db>("db");
    if (!db) return;
    // A missing handle does not end the call here. The lambda reports it, or an unknown folder, as
    // a text once the body asks for the folder.
    auto data_dir = [&]() -> std::expected<std::filesystem::path, std::string> {
        if (!app) return std::unexpected("the application handle is not available");
        std::filesystem::path dir = app->local_data_dir();
        // An empty path handed on as a folder would make any file name joined to it relative to
        // the process's working directory.
        if (dir.empty()) return std::unexpected("the data folder is not known");
        return dir;
    };
    inv.answer(tasks::task_attachments_upload(*db, data_dir, *input));
}

// The platform's opener is handed to the body as a function; the wrapper opens nothing itself. A
// text error takes the string branch of `fail` and reaches the page as a JSON string, not an
// object.
void invoke_task_attachments_open(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "task_attachments_open", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::task_attachments_open(*db, *id, platform::open_with_default_handler));
}

void invoke_task_attachments_delete(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "task_attachments_delete", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(tasks::task_attachments_delete(*db, *id));
}

}  // namespace

std::span<const CommandEntry> task_commands() {
    using enum RunMode;
    // Static storage keeps the entries alive after the return, since the span only refers to them.
    // A new command needs an entry as well as its wrapper, with a name of 4 to 32 bytes, or the
    // dispatcher cannot find it.
    static const CommandEntry kCommands[] = {
        {"hive_link_task", Synchronous, invoke_hive_link_task},
        {"hive_unlink_task", Synchronous, invoke_hive_unlink_task},
        {"task_attachments_delete", Synchronous, invoke_task_attachments_delete},
        {"task_attachments_list", Synchronous, invoke_task_attachments_list},
        {"task_attachments_open", Synchronous, invoke_task_attachments_open},
        {"task_attachments_upload", Synchronous, invoke_task_attachments_upload},
        {"task_set_primary_hive", Synchronous, invoke_task_set_primary_hive},
        {"task_start_working", Synchronous, invoke_task_start_working},
        {"tasks_create", Synchronous, invoke_tasks_create},
        {"tasks_delete", Synchronous, invoke_tasks_delete},
        {"tasks_get", Synchronous, invoke_tasks_get},
        {"tasks_list", Synchronous, invoke_tasks_list},
        {"tasks_reorder", Synchronous, invoke_tasks_reorder},
        {"tasks_update", Synchronous, invoke_tasks_update},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
