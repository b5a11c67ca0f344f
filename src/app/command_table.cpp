// The program's commands: one entry each, grouped by area.
//
// To add a command:
//   1. Write its body in its area: a function named for what it does, taking
//      plain values (managed state as T&, arguments by type, the application
//      handle as runtime::AppHandle& when it sends events) and returning its
//      result, std::expected<result, error> or nothing.
//   2. Add one entry to its area's group below: the name (the only place it is
//      written), how it runs, bind<body, parameters...> with the parameters in
//      the body's order (app/binding.hpp says how they are read), the lane of a
//      synchronous or inline command, the time limit of one that races one.
//   A body whose form the area's function does not have is a small adapter in
//   app/commands/<area>_bodies; one that answers later or in several steps takes
//   (runtime::CommandCall, const CommandEnv&) and reads its parameters with take<>.
//   A new area adds its group here and in app/commands/command_groups.hpp, and
//   a new kind of managed state its name in app/state_names.hpp.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/binding.hpp"
#include "app/commands/command_groups.hpp"
#include "app/commands/fs_bodies.hpp"
#include "app/commands/git_bodies.hpp"
#include "app/commands/hive_task_bodies.hpp"
#include "app/commands/memory_bodies.hpp"
#include "app/commands/search_bodies.hpp"
#include "app/commands/pty_bodies.hpp"
#include "app/commands/shell_bodies.hpp"
#include "app/commands/store_bodies.hpp"
#include "app/commands/worker_bodies.hpp"
#include "commands/git_clone.hpp"
#include "commands/task_hive_link.hpp"
#include "db/recovery_notice.hpp"
#include "db/store/editor_store.hpp"
#include "db/store/graph_layout_store.hpp"
#include "db/store/recent_store.hpp"
#include "db/store/records_json.hpp"
#include "db/store/room_presets_store.hpp"
#include "db/store/view_prefs_store.hpp"
#include "db/store/wizard_store.hpp"
#include "fs/delete_ops.hpp"
#include "fs/fs_watchers.hpp"
#include "fs/read_ops.hpp"
#include "fs/rename_ops.hpp"
#include "fs/write_ops.hpp"
#include "git/commit.hpp"
#include "git/diff.hpp"
#include "git/discard.hpp"
#include "git/history.hpp"
#include "git/patch.hpp"
#include "git/signature.hpp"
#include "git/staging.hpp"
#include "git/status.hpp"
#include "hives/hive_launch.hpp"
#include "hives/hive_names.hpp"
#include "hives/hive_store.hpp"
#include "search/active_searches.hpp"
#include "search/commands.hpp"
#include "secrets/session_token.hpp"
#include "services/cli_detection/detection_cache.hpp"
#include "shell/keybindings.hpp"
#include "shell/shell_commands.hpp"
#include "tasks/attachment_store.hpp"
#include "tasks/task_store.hpp"
#include "treesitter/commands.hpp"
#include "treesitter/parse_cache.hpp"

namespace quellorn::app {
namespace {

using namespace std::chrono_literals;
using enum RunMode;
using namespace commands;
using db::Db;
using fs::HiveRoots;
using pty::PtyPool;
using Text = std::string;
// As an argument's type this must be std::optional itself, which is what lets the argument be left
// out. The slot that take_all fills then holds one optional inside another: the outer one empty
// means that reading failed and the call was answered, the inner one empty means that the caller
// gave no value and the body still runs.
template <class T>
using Maybe = std::optional<T>;

// Commands of one lane answer in their arrival order; lanes run side by side.
constexpr Lane kShell{"shell"};
// A body in this lane holds up the thread that took the call, so it has to be short and must not
// wait on anything. Its commands also stand outside the other lanes' order: a pty_ack can be
// answered before a pty_write that came earlier for the same session.
constexpr Lane kAtOnce{"at-once", {}, true};  // answered on the thread that took the call
// With a lane of their own, a browser or file manager that is slow to start delays only the next
// call of this kind and not, for example, editor_open_at in kShell.
constexpr Lane kDesktop{"desktop"};  // waits on other programs (browser, file manager)
// Reading and writing the bindings share this lane, so a read sent after a write is answered after
// it.
constexpr Lane kKeyBindings{"keybindings"};
// Synchronous and Inline store commands share this one lane, so an app_kv_get sent after an
// app_kv_set is answered after it. The lane is no lock on the database: commands in kHivesTasks
// and kWorkers, and the CLI detections on the blocking pool, take the same Db state and can run at
// the same time.
constexpr Lane kStore{"store"};
// Hives and tasks share one lane because some commands concern both. A hive_link_task that arrives
// after the hive_create and the tasks_create it builds on is answered after them; with two lanes
// that order would be lost.
constexpr Lane kHivesTasks{"hives-tasks"};
// Besides the worker slots this lane carries the two CLI commands that run no detection,
// cli_detection_invalidate and cli_registry_get. They therefore wait behind a worker_spawn that
// came before them.
constexpr Lane kWorkers{"workers"};
// For terminal commands that have no "id" argument to choose a session's lane by: pty_spawn,
// pty_kill_hive, detect_shells and read_pty_pool_stats.
constexpr Lane kTerminals{"terminals"};
// The second field names the argument whose value chooses the lane, so each entry that uses it
// must read an argument with exactly that key. Two pty_write calls with the id "a" keep their
// order, while one with the id "b" runs beside them and does not wait for a slow "a".
constexpr Lane kTerminalSession{"terminals", "id"};  // one lane per session
// Registering a hive root shares this lane with reads, writes, renames and deletes, so a file
// command sent after fs_register_hive_root is answered after it. Listings, watches and snapshots
// run elsewhere: a caller whose fs_read_dir_recursive, fs_watch or fs_snapshot_dir needs the new
// root has to wait for the registration's answer first.
constexpr Lane kFiles{"files"};
// A whole hive's listing takes long: it must not hold up the tree's reads of one folder.
constexpr Lane kFileListing{"file-listing"};
// Starting a watch walks the whole folder too; each handle keeps its start and stop in order.
constexpr Lane kFileWatch{"file-watches", "handle"};
// Only default_clone_root runs here. The other git commands are asynchronous and name no lane, so
// they have no order among themselves: a caller that wants git_stage done before git_commit waits
// for the first answer before it sends the second.
constexpr Lane kSourceControl{"source-control"};
// Keeps the set, get and clear of the session token in arrival order, so a get sent after a clear
// is answered after it.
constexpr Lane kAccount{"account"};
// Holds only the two quick Inline commands. Outlines and definition lookups run on the blocking
// pool, so tree_sitter_invalidate_cache is not ordered against an outline that is already running.
constexpr Lane kCodeNavigation{"code-navigation"};

// The fields here are, in order, name, mode, function and lane. The parameters of bind follow the
// body's order, not the order of reading: editor_open_at gets the application handle first, yet
// filePath, line and column are read before it, so a bad line is reported even when the handle is
// missing too. A body without parameters, such as ping, has nothing that can fail and is called at
// once.
constexpr CommandEntry kShellCommands[] = {
    {"db_recovery_notice", Synchronous, bind<db::take_recovery_notice, State<db::RecoveryNotice>>, kShell},
    {"editor_open_at", Synchronous,
     bind<shell::editor_open_at, App, Arg<Text, "filePath">, Arg<Maybe<std::uint32_t>, "line">,
          Arg<Maybe<std::uint32_t>, "column">>,
     kShell},
    {"open_external", Synchronous, bind<open_in_browser, Arg<Text, "url">>, kDesktop},
    {"ping", Synchronous, bind<shell::ping>, kAtOnce},
    {"read_self_memory", Synchronous, bind<shell::sample_self_memory>, kShell},
    {"reveal_in_file_manager", Synchronous, bind<show_in_file_manager, Arg<Text, "path">>, kDesktop},
};

// The list of bindings is decoded as a whole before the body is called. When that fails, the call
// is answered with the error and write_user_bindings does not run, so a bad argument leaves the
// stored bindings as they were.
constexpr CommandEntry kKeyBindingCommands[] = {
    {"read_user_bindings", Synchronous, bind<shell::read_user_bindings>, kKeyBindings},
    {"write_user_bindings", Synchronous,
     bind<shell::write_user_bindings, Arg<std::vector<shell::Keybinding>, "bindings">>, kKeyBindings},
};

// Entries with SystemClock stamp what they store with the program's own time; recent_files_touch
// has none and takes openedAt from the caller. The limits differ in width: recent_layouts_list
// reads a std::uint8_t, so 255 is the largest it can hold, while recent_files_list and
// recent_hives_list read a std::uint64_t. The room preset entries that take an id list it before
// the states, because their bodies take it first.
constexpr CommandEntry kStoreCommands[] = {
    {"app_kv_get", Synchronous, bind<store::app_kv_get, State<Db>, Arg<Text, "key">>, kStore},
    {"app_kv_set", Synchronous, bind<store::app_kv_set, State<Db>, Arg<Text, "key">, Arg<Text, "value">>, kStore},
    {"bookmarks_add", Synchronous, bind<store::bookmarks_add, State<Db>, Arg<Text, "hiveId">, SystemClock>, kStore},
    {"bookmarks_list", Synchronous, bind<store::bookmarks_list, State<Db>>, kStore},
    {"bookmarks_list_with_meta", Synchronous, bind<store::bookmarks_list_with_meta, State<Db>>, kStore},
    {"bookmarks_remove", Synchronous, bind<store::bookmarks_remove, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"diff_prefs_get", Synchronous, bind<store::diff_prefs_get, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"diff_prefs_set", Synchronous,
     bind<store::diff_prefs_set, State<Db>, Arg<Text, "hiveId">, Arg<Text, "layout">>, kStore},
    {"editor_state_delete", Synchronous,
     bind<store::editor_state_delete, State<Db>, Arg<Text, "hiveId">, Arg<Text, "filePath">>, kStore},
    {"editor_state_get", Synchronous,
     bind<store::editor_state_get, State<Db>, Arg<Text, "hiveId">, Arg<Text, "filePath">>, kStore},
    {"editor_state_upsert", Synchronous,
     bind<store::editor_state_upsert, State<Db>, Arg<store::UpsertEditorStateInput, "input">, SystemClock>, kStore},
    {"editor_tabs_clear_pane", Synchronous, bind<store::editor_tabs_clear_pane, State<Db>, Arg<Text, "paneId">>,
     kStore},
    {"editor_tabs_list_all", Inline, bind<store::editor_tabs_list_all, State<Db>>, kStore},
    {"editor_tabs_list_pane", Inline, bind<store::editor_tabs_list_pane, State<Db>, Arg<Text, "paneId">>, kStore},
    {"editor_tabs_replace_pane", Inline,
     bind<store::editor_tabs_replace_pane, State<Db>, Arg<store::ReplacePaneTabsInput, "input">>, kStore},
    {"file_tree_state_clear", Synchronous, bind<store::file_tree_state_clear, State<Db>, Arg<Text, "hiveId">>,
     kStore},
    {"file_tree_state_list", Synchronous, bind<store::file_tree_state_list, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"file_tree_state_set", Synchronous,
     bind<store::file_tree_state_set, State<Db>, Arg<Text, "hiveId">, Arg<Text, "path">, Arg<bool, "expanded">>,
     kStore},
    {"graph_layout_cache_clear", Synchronous,
     bind<store::graph_layout_cache_clear, State<Db>, Arg<Text, "hubHash">>, kStore},
    {"graph_layout_cache_list", Inline, bind<store::graph_layout_cache_list, State<Db>, Arg<Text, "hubHash">>,
     kStore},
    {"graph_layout_cache_upsert", Inline,
     bind<save_graph_layout, State<Db>, Arg<Text, "hubHash">,
          Arg<std::vector<store::GraphLayoutPointInput>, "points">, SystemClock>,
     kStore},
    {"layout_presets_create", Synchronous,
     bind<store::layout_presets_create, State<Db>, Arg<store::LayoutPresetCreate, "input">, SystemClock>, kStore},
    {"layout_presets_delete", Synchronous, bind<store::layout_presets_delete, State<Db>, Arg<Text, "id">>, kStore},
    {"layout_presets_list", Synchronous, bind<store::layout_presets_list, State<Db>>, kStore},
    {"recent_files_clear", Synchronous, bind<store::recent_files_clear, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"recent_files_forget", Synchronous,
     bind<store::recent_files_forget, State<Db>, Arg<Text, "hiveId">, Arg<Text, "filePath">>, kStore},
    {"recent_files_list", Synchronous,
     bind<store::recent_files_list, State<Db>, Arg<Text, "hiveId">, Arg<Maybe<std::uint64_t>, "limit">>, kStore},
    {"recent_files_touch", Synchronous,
     bind<store::recent_files_touch, State<Db>, Arg<Text, "hiveId">, Arg<Text, "filePath">,
          Arg<std::int64_t, "openedAt">>,
     kStore},
    {"recent_hives_add", Synchronous,
     bind<store::recent_hives_add, State<Db>, Arg<store::RecentHiveUpsert, "input">, SystemClock>, kStore},
    {"recent_hives_list", Synchronous,
     bind<store::recent_hives_list, State<Db>, Arg<Maybe<std::uint64_t>, "limit">>, kStore},
    {"recent_hives_remove", Synchronous, bind<store::recent_hives_remove, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"recent_layouts_add", Synchronous,
     bind<store::recent_layouts_add, State<Db>, Arg<Text, "layoutJson">, SystemClock>, kStore},
    {"recent_layouts_list", Synchronous,
     bind<store::recent_layouts_list, State<Db>, Arg<Maybe<std::uint8_t>, "limit">>, kStore},
    {"room_presets_create_from_current", Inline,
     bind<store::room_presets_create_from_current, State<Db>, Arg<Text, "hiveId">, Arg<Text, "name">, SystemClock>,
     kStore},
    {"room_presets_delete", Synchronous,
     bind<delete_room_preset, Arg<Text, "id">, State<store::RoomPresetRegistry>, State<Db>>, kStore},
    {"room_presets_get", Synchronous,
     bind<find_room_preset, Arg<Text, "id">, State<store::RoomPresetRegistry>, State<Db>>, kStore},
    {"room_presets_list", Synchronous, bind<list_room_presets, State<store::RoomPresetRegistry>, State<Db>>, kStore},
    {"search_state_get", Synchronous, bind<store::search_state_get, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"search_state_set", Synchronous,
     bind<save_search_state, State<Db>, Arg<Text, "hiveId">, Arg<Text, "query">, Arg<Text, "replace">,
          Arg<Text, "optsJson">, Arg<Text, "expandedJson">>,
     kStore},
    {"source_control_prefs_get", Synchronous,
     bind<store::source_control_prefs_get, State<Db>, Arg<Text, "hiveId">>, kStore},
    {"source_control_prefs_set", Synchronous,
     bind<store::source_control_prefs_set, State<Db>, Arg<Text, "hiveId">, Arg<bool, "signoff">,
          Arg<Maybe<Text>, "lastMessage">>,
     kStore},
    {"wizard_draft_clear", Synchronous, bind<clear_local_wizard_draft, State<Db>>, kStore},
    {"wizard_draft_get", Synchronous, bind<local_wizard_draft, State<Db>>, kStore},
    {"wizard_draft_save", Synchronous,
     bind<save_local_wizard_draft, State<Db>, Arg<std::int64_t, "step">, Arg<Text, "payloadJson">, SystemClock>,
     kStore},
};

// hive_archive shows how the two orders differ. The argument id is read first, then Db, PtyPool
// and SupervisorRegistry are taken, then the clock; the body is called with Db, PtyPool,
// SupervisorRegistry, id and clock. If one of the states is missing, the call is answered with
// that error before anything has changed, so no hive is archived while its terminals are left out.
constexpr CommandEntry kHiveCommands[] = {
    {"hive_archive", Synchronous,
     bind<archive_hive_ending_its_terminals, State<Db>, State<PtyPool>, State<memory::SupervisorRegistry>, Arg<Text, "id">,
          SystemClock>,
     kHivesTasks},
    {"hive_create", Synchronous, bind<hives::hive_create, State<Db>, Arg<hives::CreateHiveInput, "input">, SystemClock>,
     kHivesTasks},
    {"hive_get", Synchronous, bind<hives::hive_get, State<Db>, Arg<Text, "id">>, kHivesTasks},
    {"hive_launch", Synchronous,
     bind<hives::hive_launch, State<Db>, Arg<hives::HiveLaunchConfig, "config">, SystemClock>, kHivesTasks},
    {"hive_list", Synchronous, bind<hives::hive_list, State<Db>>, kHivesTasks},
    {"hive_list_clis", Synchronous, bind<hives::hive_list_clis, State<Db>, Arg<Text, "hiveId">>, kHivesTasks},
    {"hive_name_available", Synchronous, bind<hives::hive_name_available, State<Db>, Arg<Text, "name">>,
     kHivesTasks},
    {"hive_update", Synchronous, bind<hives::hive_update, State<Db>, Arg<hives::UpdateHiveInput, "input">, SystemClock>,
     kHivesTasks},
    {"hive_update_layout", Synchronous,
     bind<hives::hive_update_layout, State<Db>, Arg<Text, "id">, Arg<Text, "layoutJson">, SystemClock>, kHivesTasks},
    {"recent_hives_ad_hoc_id", Synchronous, bind<store::recent_hives_ad_hoc_id, Arg<Text, "path">>, kHivesTasks},
};

// The link commands need the full name quellorn::commands, because inside quellorn::app a plain
// commands:: finds quellorn::app::commands first. Several bodies take two texts in a row, such as
// hiveId and taskId. Swapped entries would still compile and hand each id to the wrong parameter,
// so compare their order with the body's declaration when changing one.
constexpr CommandEntry kTaskCommands[] = {
    {"hive_link_task", Synchronous,
     bind<quellorn::commands::hive_link_task, State<Db>, Arg<Text, "hiveId">, Arg<Text, "taskId">, SystemClock>,
     kHivesTasks},
    {"hive_unlink_task", Synchronous,
     bind<quellorn::commands::hive_unlink_task, State<Db>, Arg<Text, "hiveId">, SystemClock>, kHivesTasks},
    {"task_attachments_delete", Synchronous, bind<tasks::task_attachments_delete, State<Db>, Arg<Text, "id">>,
     kHivesTasks},
    {"task_attachments_list", Synchronous, bind<tasks::task_attachments_list, State<Db>, Arg<Text, "taskId">>,
     kHivesTasks},
    {"task_attachments_open", Synchronous, bind<open_task_attachment, State<Db>, Arg<Text, "id">>, kHivesTasks},
    {"task_attachments_upload", Synchronous,
     bind<upload_task_attachment, State<Db>, App, Arg<tasks::UploadTaskAttachmentInput, "input">, SystemClock>,
     kHivesTasks},
    {"task_set_primary_hive", Synchronous,
     bind<quellorn::commands::task_set_primary_hive, State<Db>, Arg<Text, "taskId">, Arg<Text, "hiveId">>,
     kHivesTasks},
    {"task_start_working", Synchronous,
     bind<quellorn::commands::task_start_working, State<Db>, Arg<Text, "taskId">>, kHivesTasks},
    {"tasks_create", Synchronous, bind<tasks::tasks_create, State<Db>, Arg<tasks::CreateTaskInput, "input">, SystemClock>,
     kHivesTasks},
    {"tasks_delete", Synchronous, bind<tasks::tasks_delete, State<Db>, Arg<Text, "id">>, kHivesTasks},
    {"tasks_get", Synchronous, bind<tasks::tasks_get, State<Db>, Arg<Text, "id">>, kHivesTasks},
    {"tasks_list", Synchronous, bind<tasks::tasks_list, State<Db>, Arg<Maybe<Text>, "hiveId">>, kHivesTasks},
    {"tasks_reorder", Synchronous,
     bind<tasks::tasks_reorder, State<Db>, Arg<tasks::ReorderTaskInput, "input">, SystemClock>, kHivesTasks},
    {"tasks_update", Synchronous, bind<tasks::tasks_update, State<Db>, Arg<tasks::UpdateTaskInput, "input">, SystemClock>,
     kHivesTasks},
};

// Both commands run in one lane, so a worker_remove_slot sent after a worker_spawn is answered
// after it. worker_spawn lists its arguments before its states only because its body takes them
// that way.
constexpr CommandEntry kWorkerCommands[] = {
    {"worker_remove_slot", Synchronous, bind<remove_worker_slot, State<Db>, Arg<Text, "slotId">>, kWorkers},
    {"worker_spawn", Synchronous,
     bind<workers::spawn_worker_slot, Arg<Text, "hiveId">, Arg<workers::WorkerSpawnConfig, "config">, State<Db>,
          State<cli::CliRegistry>, SystemClock>,
     kWorkers},
};

// The two detections need no lane, since the blocking pool may run several at once. Their states
// are held as shared pointers that move into the pool's job, so the registry and the database stay
// alive until the body has ended. cli_registry_get binds a member function: its object comes from
// the first parameter, so State<cli::CliRegistry> must stay in front.
constexpr CommandEntry kCliCommands[] = {
    // A detection probes each CLI for up to two seconds: on the blocking pool.
    {"cli_detect_all", Asynchronous,
     bind<detect_all_clis, State<cli::CliRegistry>, State<Db>, Arg<Maybe<bool>, "force">>},
    {"cli_detect_one", Asynchronous,
     bind<detect_one_cli, State<cli::CliRegistry>, State<Db>, Arg<Text, "cliId">, Arg<Maybe<bool>, "force">>},
    {"cli_detection_invalidate", Synchronous, bind<cli::cli_detection_invalidate, State<Db>>, kWorkers},
    {"cli_registry_get", Synchronous,
     bind<&cli::CliRegistry::get_json, State<cli::CliRegistry>, Arg<Maybe<Text>, "id">>, kWorkers},
};

// Where a member function of PtyPool is bound, State<PtyPool> must come first, as std::invoke
// takes the object from there: pty_resize becomes a call of resize on the pool with id, cols and
// rows. Two neighbouring numbers of one type, such as cols and rows, can be swapped without a
// compile error. Arguments are moved out of their slots, so the bytes of a pty_write reach the
// body without a copy.
constexpr CommandEntry kPtyCommands[] = {
    {"detect_shells", Synchronous, bind<installed_shells>, kTerminals},
    {"pty_ack", Synchronous,
     bind<&PtyPool::acknowledge, State<PtyPool>, Arg<Text, "id">, Arg<std::uint64_t, "units">>, kAtOnce},
    {"pty_foreground", Synchronous, bind<&PtyPool::foreground, State<PtyPool>, Arg<Text, "id">>, kTerminalSession},
    {"pty_kill", Synchronous, bind<&PtyPool::kill, State<PtyPool>, Arg<Text, "id">>, kTerminalSession},
    {"pty_kill_hive", Synchronous, bind<&PtyPool::kill_hive, State<PtyPool>, Arg<Text, "hiveId">>, kTerminals},
    {"pty_resize", Synchronous,
     bind<&PtyPool::resize, State<PtyPool>, Arg<Text, "id">, Arg<std::uint16_t, "cols">, Arg<std::uint16_t, "rows">>,
     kTerminalSession},
    {"pty_spawn", Synchronous,
     bind<spawn_session_in_hive, State<PtyPool>, State<HiveRoots>, Arg<pty::SpawnOpts, "opts">>, kTerminals},
    {"pty_write", Synchronous,
     bind<write_to_session, State<PtyPool>, Arg<Text, "id">, Arg<std::vector<std::uint8_t>, "data">>,
     kTerminalSession},
    {"read_pty_pool_stats", Synchronous, bind<&PtyPool::stats, State<PtyPool>>, kTerminals},
};

// Most bodies take HiveRoots as their first parameter; folder_validate takes only a path. The
// asynchronous entries name no lane, so a folder_validate or fs_snapshot_dir keeps no order with
// the file commands around it. fs_rename passes from before to, both texts: exchanging the two
// would compile and rename the wrong way round. fs_watch and fs_unwatch must both call their
// argument "handle", the key that chooses their lane.
constexpr CommandEntry kFsCommands[] = {
    // Walks as long as the folder is large: on the blocking pool.
    {"folder_validate", Asynchronous, bind<check_folder, Arg<Text, "path">>},
    {"fs_create_dir", Synchronous,
     bind<create_folder, State<HiveRoots>, Arg<Text, "path">, Arg<Maybe<bool>, "recursive">>, kFiles},
    {"fs_create_file", Synchronous, bind<fs::create_empty_file, State<HiveRoots>, Arg<Text, "path">>, kFiles},
    {"fs_delete", Synchronous, bind<fs::delete_to_trash, State<HiveRoots>, Arg<Text, "path">>, kFiles},
    {"fs_read_dir", Synchronous,
     bind<list_folder, State<HiveRoots>, Arg<Text, "path">, Arg<Maybe<fs::ReadDirOpts>, "opts">>, kFiles},
    {"fs_read_dir_recursive", Synchronous,
     bind<list_tree, State<HiveRoots>, Arg<Text, "root">, Arg<Maybe<bool>, "ignoreGitignore">>, kFileListing},
    {"fs_read_file", Synchronous, bind<fs::read_text_file, State<HiveRoots>, Arg<Text, "path">>, kFiles},
    {"fs_register_hive_root", Synchronous,
     bind<register_hive_root, State<HiveRoots>, Arg<Text, "hiveId">, Arg<Text, "root">>, kFiles},
    {"fs_rename", Synchronous, bind<fs::rename_path, State<HiveRoots>, Arg<Text, "from">, Arg<Text, "to">>, kFiles},
    {"fs_snapshot_dir", Asynchronous, bind<snapshot_tree, State<HiveRoots>, Arg<Text, "root">>},
    {"fs_unregister_hive_root", Synchronous, bind<&HiveRoots::unregister, State<HiveRoots>, Arg<Text, "hiveId">>,
     kFiles},
    {"fs_unwatch", Synchronous, bind<&fs::FsWatchers::unwatch, State<fs::FsWatchers>, Arg<Text, "handle">>,
     kFileWatch},
    {"fs_watch", Synchronous,
     bind<fs::start_watch, Arg<Text, "handle">, Arg<Text, "path">, State<HiveRoots>, State<fs::FsWatchers>>, kFileWatch},
    {"fs_write_file", Synchronous,
     bind<fs::write_file_atomic, State<HiveRoots>, Arg<Text, "path">, Arg<Text, "content">>, kFiles},
};

// Named fields let an entry give a time limit without a lane; they must stay in the order in which
// CommandEntry declares them. apply_worker_diff, default_clone_root and git_clone have no limit
// here, the others between 5 and 120 seconds. Functions given without bind, such as
// clone_repository, receive the call and its environment directly and have to see to the answer
// themselves.
constexpr CommandEntry kGitCommands[] = {
    {.name = "apply_worker_diff", .mode = Asynchronous, .run = commit_worker_changes},
    {.name = "default_clone_root", .mode = Synchronous, .run = bind<quellorn::commands::default_clone_root_dir>,
     .lane = kSourceControl},
    {.name = "git_apply_patch", .mode = Asynchronous,
     .run = in_hive_repository<git::apply_patch, Arg<Text, "patch">, Arg<bool, "reverse">, Arg<bool, "cached">>,
     .limit = 30s},
    {.name = "git_blame", .mode = Asynchronous, .run = blame_line_of_file, .limit = 20s},
    {.name = "git_branch_current", .mode = Asynchronous, .run = in_repository<git::current_branch>, .limit = 10s},
    {.name = "git_branches", .mode = Asynchronous, .run = in_repository<git::list_branches>, .limit = 10s},
    {.name = "git_checkout_path", .mode = Asynchronous,
     .run = in_hive_repository<git::checkout_paths, Arg<std::vector<Text>, "paths">>, .limit = 60s},
    {.name = "git_clone", .mode = Asynchronous, .run = clone_repository},
    {.name = "git_commit", .mode = Asynchronous,
     .run = in_repository<git::commit_index, Arg<Text, "message">, Arg<bool, "signoff">>, .limit = 30s},
    {.name = "git_diff", .mode = Asynchronous, .run = in_repository<git::diff_between, Arg<git::DiffOpts, "opts">>,
     .limit = 30s},
    {.name = "git_is_repo", .mode = Asynchronous, .run = find_repository, .limit = 5s},
    {.name = "git_log", .mode = Asynchronous, .run = in_repository<git::log_commits, Arg<git::LogOpts, "opts">>,
     .limit = 30s},
    {.name = "git_push", .mode = Asynchronous, .run = in_repository<refuse_push, Arg<git::PushOpts, "opts">>,
     .limit = 120s},
    {.name = "git_reset_soft", .mode = Asynchronous, .run = in_repository<git::reset_soft_to_parent>, .limit = 15s},
    {.name = "git_set_signature", .mode = Asynchronous,
     .run = in_repository<git::set_signature, Arg<Text, "name">, Arg<Text, "email">>, .limit = 5s},
    {.name = "git_stage", .mode = Asynchronous,
     .run = in_hive_repository<git::stage_paths, Arg<std::vector<Text>, "paths">>, .limit = 30s},
    {.name = "git_status", .mode = Asynchronous, .run = in_repository<git::collect_status>, .limit = 30s},
    {.name = "git_unstage", .mode = Asynchronous,
     .run = in_hive_repository<git::unstage_paths, Arg<std::vector<Text>, "paths">>, .limit = 30s},
};

// Reading and parsing take as long as the file is large: the two lookups run on
// the blocking pool, any number at once.
constexpr CommandEntry kTreeSitterCommands[] = {
    {"tree_sitter_goto_definition", Asynchronous,
     bind<treesitter::goto_definition_command, Arg<Text, "filePath">, Arg<std::uint32_t, "line">,
          Arg<std::uint32_t, "column">, State<HiveRoots>>},
    {"tree_sitter_invalidate_cache", Inline,
     bind<treesitter::invalidate_cached_outline, Arg<Text, "path">, State<treesitter::ParseCache>>, kCodeNavigation},
    {"tree_sitter_outline", Asynchronous,
     bind<treesitter::outline_command, Arg<Text, "filePath">, State<HiveRoots>, State<treesitter::ParseCache>>},
    {"tree_sitter_supported_languages", Inline, bind<treesitter::supported_language_names>, kCodeNavigation},
};

// A search answers as soon as it is under way; its hits follow as events. A
// cancel waits for the ripgrep process it stops to exit: on the blocking pool.
constexpr CommandEntry kSearchCommands[] = {
    {"rg_cancel", Asynchronous, bind<search::rg_cancel, Arg<Text, "searchId">, State<search::ActiveSearches>>},
    {"rg_search", Asynchronous, start_text_search},
};

// These bodies take no managed state, so the only thing that can fail before one runs is reading
// the token argument of auth_token_set.
constexpr CommandEntry kTokenCommands[] = {
    {"auth_token_clear", Synchronous, bind<secrets::delete_session_token>, kAccount},
    {"auth_token_get", Synchronous, bind<secrets::read_session_token>, kAccount},
    {"auth_token_set", Synchronous, bind<secrets::store_session_token, Arg<Text, "token">>, kAccount},
};

}  // namespace

namespace commands {

// Memory servers: a start waits for the server's handshake, a tool request for
// its answer (up to 30 s): on the blocking pool.
constexpr CommandEntry kMemoryCommands[] = {
    {"memory_mcp_call", Asynchronous,
     bind<memory::call_memory_tool, State<memory::SupervisorRegistry>, Arg<Text, "hiveRoot">, Arg<Text, "tool">,
          Arg<json::Value, "input">>},
    {"memory_mcp_list_tools", Asynchronous,
     bind<memory::list_memory_tools, State<memory::SupervisorRegistry>, Arg<Text, "hiveRoot">>},
    {"memory_supervisor_restart", Asynchronous,
     bind<memory::restart_memory_server, State<memory::SupervisorRegistry>, Arg<Text, "hiveRoot">>},
    {"memory_supervisor_start", Asynchronous,
     bind<start_hive_memory, State<memory::SupervisorRegistry>, State<HiveRoots>, State<MemoryStartSettings>,
          Arg<memory::StartArgs, "args">>},
    {"memory_supervisor_stop", Asynchronous,
     bind<memory::stop_memory_server, State<memory::SupervisorRegistry>, Arg<Text, "hiveRoot">>},
};

// The arrays are visible only in this source file, and these functions hand them out. Each span
// points at a constant array that lives as long as the program, so a caller may keep it; nothing
// is copied.
std::span<const CommandEntry> shell_commands() { return kShellCommands; }
std::span<const CommandEntry> keybinding_commands() { return kKeyBindingCommands; }
std::span<const CommandEntry> store_commands() { return kStoreCommands; }
std::span<const CommandEntry> hive_commands() { return kHiveCommands; }
std::span<const CommandEntry> task_commands() { return kTaskCommands; }
std::span<const CommandEntry> worker_commands() { return kWorkerCommands; }
std::span<const CommandEntry> cli_commands() { return kCliCommands; }
std::span<const CommandEntry> pty_commands() { return kPtyCommands; }
std::span<const CommandEntry> fs_commands() { return kFsCommands; }
std::span<const CommandEntry> git_commands() { return kGitCommands; }
std::span<const CommandEntry> token_commands() { return kTokenCommands; }
// The parse cache is shared between an outline on the blocking pool and an invalidation in the
// code navigation lane, and both can be using it at the same moment.
std::span<const CommandEntry> treesitter_commands() { return kTreeSitterCommands; }
// This array stands outside the unnamed namespace, but constexpr alone keeps it local to this
// source file, so it too is reached only through this function.
std::span<const CommandEntry> memory_commands() { return kMemoryCommands; }
// The entry of rg_search names start_text_search itself instead of a bind, so that function gets
// the raw call, reads its own parameters and gives the answer. The move to the blocking pool that
// bind makes for an asynchronous command does not happen for it.
std::span<const CommandEntry> search_commands() { return kSearchCommands; }

}  // namespace commands

// Joins the groups into one list on the first call and returns the same list ever after. Names are
// not compared while joining: an entry whose name another group already uses is added as well, so
// keeping names unique is up to whoever adds one.
std::span<const CommandEntry> command_table() {
    // A static local is built once even when several threads make the first call together; the
    // others wait for it. Should the building throw, for example for want of memory, the next call
    // tries again. Being const, the vector never grows later, which would leave earlier spans
    // pointing at freed storage.
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> all;
        // Entries keep the order of the groups and, within a group, the order of its array: a
        // group of six followed by one of two fills places 0 to 5 and then 6 to 7. An empty group
        // adds nothing. A group that all_command_groups does not list is left out of the table,
        // even if its array and function exist here.
        for (auto group : commands::all_command_groups()) all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    // The vector turns into a span over its own elements, which stays valid until the program's
    // static objects are destroyed at exit.
    return table;
}

}  // namespace quellorn::app
