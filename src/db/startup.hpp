// What start-up and exit need from the store, in the order setup calls them:
// the database (second managed object), the room presets (ninth), and the
// checkpoint when the event loop reports the exit.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "db/db.hpp"
#include "db/recovery_notice.hpp"
#include "db/store/error_chain.hpp"
#include "db/store/room_preset_registry.hpp"

namespace quellorn::db {

struct StartUpDatabase {
    std::shared_ptr<Db> db;
    // Holds what recovery set aside, for the page to show once.
    std::shared_ptr<RecoveryNotice> notice;
};

// "quellorn.db" in the program's data folder (platform::app_data_dir()), opened
// with recovery. The error chain is "open local sqlite database (after recovery
// attempt)" followed by the database error's display text; start-up ends on it.
[[nodiscard]]
std::expected<StartUpDatabase, store::ErrorChain> open_database_at_start_up(const std::filesystem::path& data_dir,
                                                                            const OpenSettings& settings = {});

// Loads the built-in room presets from the resource file. The error chain is
// the loader's own (for example "parse room-presets.json" and the reader's
// message): the text of the blocking dialog, after which start-up fails with
// "load room-presets.json".
[[nodiscard]]
std::expected<std::shared_ptr<store::RoomPresetRegistry>, store::ErrorChain> load_room_presets_at_start_up(
    const std::filesystem::path& resource_file);

inline constexpr const char* kRoomPresetsDialogTitle = "Quellorn — Room preset registry error";

// "Quellorn cannot start because the bundled Room preset registry failed to
// load.", an empty line, and the chain joined by ": ".
std::string room_presets_failure_dialog_text(const store::ErrorChain& error);

// The exit hook: checkpoints and truncates the write-ahead log; a failure is
// only reported as a diagnostic event.
void checkpoint_at_exit(Db& db);

}  // namespace quellorn::db
