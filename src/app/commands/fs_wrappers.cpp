/*
 * Turns page calls into file-service operations and sends watch changes back to the page. A
 * wrapper builds an Invocation, reads its arguments, fetches the managed states it needs and then
 * answers once with the operation's result; a failed read or lookup ends it early. Most operations
 * finish before the wrapper returns, while the snapshot and the folder check move the Invocation
 * into a blocking task that answers later. The states "roots" and "watchers" are shared between
 * commands, so a hive's root has to be registered before paths under it can be resolved.
 */
#include "app/commands/fs_wrappers.hpp"

#include <exception>

#include "app/commands/command_groups.hpp"
#include "app/invocation.hpp"
#include "fs/delete_ops.hpp"
#include "fs/folder_validation.hpp"
#include "fs/read_ops.hpp"
#include "fs/rename_ops.hpp"
#include "fs/snapshot.hpp"
#include "fs/tree_walker.hpp"
#include "fs/write_ops.hpp"
#include "json/writer.hpp"
#include "util/utf8.hpp"

namespace quellorn::app::commands {

// The event is serialized here, before emit returns, so the payload does not depend on the event's
// lifetime.
void AppFsChangeSink::emit(const fs::FsChangeEvent& event) {
    std::string payload;
    write_json(payload, event);
    (void)app_->emit("fs:change", std::move(payload));
}

// Ownership runs one way: the watchers hold the sink and the sink holds the app handle, so the
// handle lives at least as long as the watchers use it.
std::shared_ptr<fs::FsWatchers> make_fs_watchers(AppHandlePtr app) {
    return std::make_shared<fs::FsWatchers>(std::make_shared<AppFsChangeSink>(std::move(app)));
}

void invoke_fs_register_hive_root(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_register_hive_root", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // The id is moved out here, after the last use of hive_id; the registry's own error is passed
    // on unchanged.
    auto canonical = roots->register_root(std::move(*hive_id), *root);
    if (!canonical) return inv.fail(canonical.error());
    // The page receives the canonical root, which may differ from the text it sent, converted to
    // UTF-8 for the answer.
    inv.succeed(util::utf8_lossy(*canonical));
}

void invoke_fs_unregister_hive_root(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_unregister_hive_root", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // Nothing is read back from this call, so the page gets the same empty success whether or not
    // the id had been registered.
    roots->unregister(*hive_id);
    inv.succeed(NoValue{});
}

void invoke_fs_read_file(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_read_file", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // answer takes the whole std::expected, so the file's text and the service's error leave
    // through the same line.
    inv.answer(fs::read_text_file(*roots, *path));
}

void invoke_fs_read_dir(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_read_dir", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    // Two optionals are nested: the outer one is empty when the call cannot go on, the inner one
    // when the page left opts out. Testing just the outer one lets an absent argument reach the
    // default below.
    auto opts = inv.optional_arg<fs::ReadDirOpts>("opts");
    if (!opts) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    inv.answer(fs::list_dir(*roots, *path, opts->value_or(fs::ReadDirOpts{})));
}

void invoke_fs_read_dir_recursive(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_read_dir_recursive", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto ignore_gitignore = inv.optional_arg<bool>("ignoreGitignore");
    if (!ignore_gitignore) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // The flag is passed as sent, so true means that ignore rules are disregarded; absent means
    // false.
    inv.answer(fs::read_dir_recursive(*roots, *root, ignore_gitignore->value_or(false)));
}

void invoke_fs_write_file(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_write_file", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    // content is a required argument: an empty string is a value and is written, but a call
    // without it stops here.
    auto content = inv.arg<std::string>("content");
    if (!content) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    inv.answer(fs::write_file_atomic(*roots, *path, *content));
}

void invoke_fs_create_file(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_create_file", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    inv.answer(fs::create_empty_file(*roots, *path));
}

void invoke_fs_create_dir(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_create_dir", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    auto recursive = inv.optional_arg<bool>("recursive");
    if (!recursive) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // Without the argument recursive is false, so creating missing parents has to be asked for.
    inv.answer(fs::make_dir(*roots, *path, recursive->value_or(false)));
}

void invoke_fs_rename(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_rename", env.states);
    auto from = inv.arg<std::string>("from");
    if (!from) return;
    auto to = inv.arg<std::string>("to");
    if (!to) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // Both paths go with the same roots, so the service can check source and destination alike.
    // Keep the order from, to: swapping two strings still compiles.
    inv.answer(fs::rename_path(*roots, *from, *to));
}

void invoke_fs_delete(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_delete", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    inv.answer(fs::delete_to_trash(*roots, *path));
}

void invoke_fs_watch(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_watch", env.states);
    auto handle = inv.arg<std::string>("handle");
    if (!handle) return;
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    auto watchers = inv.state<fs::FsWatchers>("watchers");
    if (!watchers) return;
    // The page chooses the handle, and fs_unwatch must later be given the same one. Roots and
    // watchers are both needed: one to resolve the path, the other to hold the watch.
    inv.answer(fs::start_watch(*handle, *path, *roots, *watchers));
}

void invoke_fs_unwatch(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_unwatch", env.states);
    auto handle = inv.arg<std::string>("handle");
    if (!handle) return;
    auto watchers = inv.state<fs::FsWatchers>("watchers");
    if (!watchers) return;
    // unwatch's return value is itself the answer, and no hive roots are needed because the handle
    // alone names the watch.
    inv.succeed(watchers->unwatch(*handle));
}

// The tree walk blocks for as long as the tree is large: it runs on the
// blocking pool, so that the command workers stay free.
void invoke_fs_snapshot_dir(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "fs_snapshot_dir", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // The task owns all it uses: the Invocation, the root's text and the pointer to the hive
    // roots. This function's locals are gone by the time the walk runs, so a reference capture
    // would dangle. mutable leaves the captured Invocation non-const for answering.
    env.runtime.spawn_blocking([inv = std::move(inv), root = std::move(*root), roots = std::move(roots)]() mutable {
        try {
            inv.answer(fs::snapshot_dir(*roots, root));
        } catch (const std::exception& e) {
            // A thrown std::exception still answers the call: a what() of "disk gone" arrives as
            // "snapshot failed: disk gone".
            inv.fail(errors::FsError::io(std::string("snapshot failed: ") + e.what()));
        }
    });
}

// The path is checked without the hive roots, so a folder can be validated before it is
// registered.
void invoke_folder_validate(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "folder_validate", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    env.runtime.spawn_blocking([inv = std::move(inv), path = std::move(*path)]() mutable {
        // Declared outside the try so that the normal and the fallback record leave through the
        // single succeed below.
        fs::FolderValidation answer;
        try {
            answer = fs::validate_folder(path);
        } catch (...) {
            answer = fs::FolderValidation::failure(fs::FolderErrorCode::DoesNotExist, "validation task panicked");
        }
        // A bad folder is still a successful call: the verdict is inside the record. Answering
        // outside the try also keeps an exception from succeed out of the handler above.
        inv.succeed(answer);
    });
}

std::span<const CommandEntry> fs_commands() {
    using enum RunMode;
    // The names are in byte order, in which '_' comes before letters. Asynchronous marks the two
    // wrappers that answer from the blocking pool; the others have answered by the time they
    // return.
    static constexpr CommandEntry kCommands[] = {
        {"folder_validate", Asynchronous, invoke_folder_validate},
        {"fs_create_dir", Synchronous, invoke_fs_create_dir},
        {"fs_create_file", Synchronous, invoke_fs_create_file},
        {"fs_delete", Synchronous, invoke_fs_delete},
        {"fs_read_dir", Synchronous, invoke_fs_read_dir},
        {"fs_read_dir_recursive", Synchronous, invoke_fs_read_dir_recursive},
        {"fs_read_file", Synchronous, invoke_fs_read_file},
        {"fs_register_hive_root", Synchronous, invoke_fs_register_hive_root},
        {"fs_rename", Synchronous, invoke_fs_rename},
        {"fs_snapshot_dir", Asynchronous, invoke_fs_snapshot_dir},
        {"fs_unregister_hive_root", Synchronous, invoke_fs_unregister_hive_root},
        {"fs_unwatch", Synchronous, invoke_fs_unwatch},
        {"fs_watch", Synchronous, invoke_fs_watch},
        {"fs_write_file", Synchronous, invoke_fs_write_file},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
