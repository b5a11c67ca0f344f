#include "app/setup.hpp"

#include "app/events/app_fs_change_sink.hpp"
#include "app/commands/memory_bodies.hpp"
#include "app/events/app_pty_event_sink.hpp"
#include "db/startup.hpp"
#include "fs/fs_watchers.hpp"
#include "fs/hive_roots.hpp"
#include "git/repo_cache.hpp"
#include "json/writer.hpp"
#include "platform/instance/deep_links.hpp"
#include "platform/instance/error_dialog.hpp"
#include "platform/instance/url_scheme.hpp"
#include "platform/resources.hpp"
#include "platform/xdg_dirs.hpp"
#include "pty/pty_pool.hpp"
#include "search/active_searches.hpp"
#include "services/cli_registry/cli_registry.hpp"
#include "treesitter/parse_cache.hpp"

namespace quellorn::app {
namespace {

// A database that cannot be opened ends the start, with a dialog: started from the
// desktop, nobody reads standard error.
std::expected<void, std::string> open_database(StateRegistry& states) {
    auto stop = [](std::string_view database, std::string chain) -> std::expected<void, std::string> {
        auto text = platform::database_error_text(database, chain);
        platform::show_blocking_error(text.title, text.body);
        return std::unexpected(std::move(chain));
    };
    auto data_dir = platform::app_data_dir();
    if (!data_dir) return stop("", "resolve app_local_data_dir: " + data_dir.error());
    auto opened = db::open_database_at_start_up(*data_dir);
    if (!opened) return stop((*data_dir / db::kDatabaseFileName).string(), opened.error().joined());
    states.manage(std::move(opened->db));
    states.manage(std::move(opened->notice));
    return {};
}

std::expected<void, std::string> load_cli_registry(StateRegistry& states) {
    auto file = platform::find_resource("cli-registry.json");
    auto registry = cli::load_cli_registry(file ? std::expected<std::filesystem::path, std::string>(file->parent_path())
                                                : std::unexpected(file.error()));
    if (!registry) {
        auto text = platform::cli_registry_error_text(registry.error().joined());
        platform::show_blocking_error(text.title, text.body);
        return std::unexpected("load cli-registry.json: " + registry.error().joined());
    }
    states.manage(std::make_shared<cli::CliRegistry>(std::move(*registry)));
    return {};
}

std::expected<void, std::string> load_room_presets(StateRegistry& states) {
    auto loaded = [&]() -> std::expected<std::shared_ptr<store::RoomPresetRegistry>, store::ErrorChain> {
        auto file = platform::find_resource("room-presets.json");
        if (!file) return std::unexpected(store::ErrorChain::caused("resolve room-presets.json resource path", file.error()));
        return db::load_room_presets_at_start_up(*file);
    }();
    if (!loaded) {
        platform::show_blocking_error(db::kRoomPresetsDialogTitle, db::room_presets_failure_dialog_text(loaded.error()));
        return std::unexpected(loaded.error().within("load room-presets.json").joined());
    }
    states.manage(std::move(*loaded));
    return {};
}

}  // namespace

std::expected<void, std::string> setup_app(StateRegistry& states, const runtime::AppHandlePtr& app) {
    // A registration that fails leaves links unclaimed but must not stop the program.
    if (auto exe = platform::running_executable_path()) (void)platform::register_url_scheme(*exe);

    // The managed objects, in their fixed order.
    states.manage(std::make_shared<pty::PtyPool>(std::make_shared<AppPtyEventSink>(app)));
    if (auto ok = open_database(states); !ok) return ok;
    states.manage(std::make_shared<fs::HiveRoots>());
    states.manage(make_fs_watchers(app));
    states.manage(std::make_shared<git::RepoCache>());  // at most 8 repositories
    states.manage(std::make_shared<search::ActiveSearches>());  // rg beside the program
    states.manage(std::make_shared<treesitter::ParseCache>());  // the outlines of at most 100 files
    if (auto ok = load_cli_registry(states); !ok) return ok;
    if (auto ok = load_room_presets(states); !ok) return ok;
    states.manage(std::make_shared<memory::SupervisorRegistry>());
    states.manage(commands::make_memory_start_settings(app));
    return {};
}

void emit_deep_links(runtime::AppHandle& app, const std::vector<std::string>& links) {
    if (links.empty()) return;
    std::string payload = "[";
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i > 0) payload += ',';
        json::escape_text(payload, links[i]);
    }
    payload += ']';
    (void)app.emit("deep-link://new-url", std::move(payload));
}

void forward_second_instance(runtime::AppHandle& app, std::vector<std::string> args, std::string_view working_dir) {
    app.present_main_window();
    emit_deep_links(app, platform::filter_deep_link_urls(std::move(args)));
}

void on_exit_requested(const StateRegistry& states) {
    if (auto db = states.get<db::Db>()) db::checkpoint_at_exit(*db);
    // At once, not when the pool goes at the end of the shutdown: whatever the
    // shutdown waits for, the sessions' processes end with the program.
    if (auto pool = states.get<pty::PtyPool>()) (void)pool->kill_all();
    // No memory server outlives the program.
    if (auto supervisors = states.get<memory::SupervisorRegistry>()) supervisors->stop_all();
    // No ripgrep outlives it either, and no search holds up its end.
    if (auto searches = states.get<search::ActiveSearches>()) searches->stop_all();
}

}  // namespace quellorn::app
