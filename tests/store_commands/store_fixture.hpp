// A dispatcher over the store commands with a real database file in a
// temporary folder and the program's own room-presets.json, driven with JSON.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"
#include "db/open.hpp"
#include "db/store/room_preset_registry.hpp"
#include "db/temp_folder.hpp"

namespace quellorn::testing {

inline db::OpenSettings quiet_open_settings() {
    db::OpenSettings settings;
    settings.diagnostics = nullptr;
    return settings;
}

inline std::shared_ptr<store::RoomPresetRegistry> shipped_room_presets() {
    auto loaded = store::room_presets_load(std::string(QUELLORN_SOURCE_DIR) + "/resources/room-presets.json");
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().joined());
    return std::make_shared<store::RoomPresetRegistry>(loaded ? std::move(*loaded)
                                                               : store::RoomPresetRegistry({}));
}

class StoreCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = db::open_program_database(tmp.path() / "data", quiet_open_settings());
        ASSERT_TRUE(opened) << opened.error().display();
        db = *opened;
        harness.states.manage(db);
        harness.states.manage(shipped_room_presets());
    }

    // The reply's JSON text; the test fails when the call was refused.
    std::string ok(const std::string& command, const std::string& args = "{}") {
        auto answer = harness.call(command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args << " -> " << answer.json;
        return answer.json;
    }

    // The failure payload's JSON text; the test fails when the call succeeded.
    std::string refused(const std::string& command, const std::string& args = "{}") {
        auto answer = harness.call(command, args);
        EXPECT_FALSE(answer.ok) << command << " " << args << " -> " << answer.json;
        return answer.json;
    }

    TempFolder tmp;
    std::shared_ptr<db::Db> db;
    DispatchHarness harness{app::commands::store_commands()};
};

inline std::string invalid(const std::string& message) {
    return R"({"kind":"invalid","message":")" + message + R"("})";
}

}  // namespace quellorn::testing
