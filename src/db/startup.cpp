/*
 * Thin steps between program setup and the store. Opening the database and loading the presets
 * each give shared objects on success or an error chain on failure, and the presets' chain becomes
 * the dialog text.
 */
#include "db/startup.hpp"

#include "db/open.hpp"

namespace quellorn::db {

std::expected<StartUpDatabase, store::ErrorChain> open_database_at_start_up(const std::filesystem::path& data_dir,
                                                                            const OpenSettings& settings) {
    auto opened = open_program_database_reported(data_dir, settings);
    if (!opened)
        return std::unexpected(
            store::ErrorChain::caused("open local sqlite database (after recovery attempt)", opened.error().display()));
    // The holder is made even when recovery set nothing aside, then around an empty optional, so a
    // successful open gives a non-null `notice` either way.
    auto notice = opened->set_aside ? std::optional(notice_of(*opened->set_aside)) : std::nullopt;
    return StartUpDatabase{std::move(opened->db), std::make_shared<RecoveryNotice>(std::move(notice))};
}

std::expected<std::shared_ptr<store::RoomPresetRegistry>, store::ErrorChain> load_room_presets_at_start_up(
    const std::filesystem::path& resource_file) {
    auto loaded = store::room_presets_load(resource_file);
    // The loader's chain passes through without an outer message.
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return std::make_shared<store::RoomPresetRegistry>(std::move(*loaded));
}

std::string room_presets_failure_dialog_text(const store::ErrorChain& error) {
    return "Quellorn cannot start because the bundled Room preset registry failed to load.\n\n" + error.joined();
}

void checkpoint_at_exit(Db& db) { db_checkpoint_on_exit(db); }

}  // namespace quellorn::db
