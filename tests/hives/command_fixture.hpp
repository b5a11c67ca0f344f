// A dispatcher over the hive, task and store commands with a real database
// file and data folder in a temporary folder, driven with JSON as the page does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"
#include "db/db_test_support.hpp"
#include "db/open.hpp"
#include "db/temp_folder.hpp"
#include "json/reader.hpp"
#include "memory/supervisor_registry.hpp"
#include "pty/pty_pool.hpp"
#include "pty/recording_sink.hpp"

namespace quellorn::testing {

inline std::span<const app::CommandEntry> hive_and_task_table() {
    static const std::vector<app::CommandEntry> table = [] {
        std::vector<app::CommandEntry> all;
        for (auto group : {app::commands::hive_commands(), app::commands::task_commands(),
                           app::commands::store_commands()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return table;
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::OpenSettings settings;
        settings.diagnostics = nullptr;
        auto opened = db::open_program_database(data_dir(), settings);
        ASSERT_TRUE(opened) << opened.error().display();
        db = *opened;
        harness.states.manage(db);
        harness.states.manage(pool);
        harness.states.manage(supervisors);
        harness.app->data_dir = data_dir();
    }

    std::filesystem::path data_dir() const { return tmp.path() / "data"; }

    // The reply's JSON text; the test fails when the call was refused.
    std::string ok(const std::string& command, const std::string& args = "{}") {
        auto answer = harness.call(command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args.substr(0, 300) << " -> " << answer.json;
        return answer.json;
    }

    // The failure payload's JSON text; the test fails when the call succeeded.
    std::string refused(const std::string& command, const std::string& args = "{}") {
        auto answer = harness.call(command, args);
        EXPECT_FALSE(answer.ok) << command << " " << args.substr(0, 300) << " -> " << answer.json;
        return answer.json;
    }

    // The reply parsed, for reading single members.
    json::Value value(const std::string& command, const std::string& args = "{}") {
        auto parsed = json::parse(ok(command, args));
        EXPECT_TRUE(parsed.has_value());
        return parsed ? std::move(*parsed) : json::Value();
    }

    std::int64_t count(const std::string& sql) { return scalar_int(*db, sql); }

    TempFolder tmp;
    std::shared_ptr<db::Db> db;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<pty::PtyPool> pool = std::make_shared<pty::PtyPool>(sink, 16);
    // Archiving a hive ends its memory server; none runs in these tests.
    std::shared_ptr<memory::SupervisorRegistry> supervisors = std::make_shared<memory::SupervisorRegistry>();
    DispatchHarness harness{hive_and_task_table()};
};

inline std::string db_error(const std::string& kind, const std::string& message) {
    return R"({"kind":")" + kind + R"(","message":")" + message + R"("})";
}

// A member of an object reply, as JSON text.
inline std::string member(const json::Value& object, std::string_view key) {
    const json::Value* found = object.find(key);
    return found ? json::to_string(*found) : std::string("<absent>");
}

inline std::string quoted(const std::string& text) {
    std::string out;
    json::escape_text(out, text);
    return out;
}

}  // namespace quellorn::testing
