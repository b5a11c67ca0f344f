// A fresh database in a temporary folder and a clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "db/open.hpp"
#include "db/store/clock.hpp"
#include "temp_folder.hpp"

namespace quellorn::testing {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::OpenSettings settings;
        settings.diagnostics = nullptr;
        auto opened = db::db_open_and_migrate(tmp / "quellorn.db", settings);
        ASSERT_TRUE(opened) << opened.error().display();
        db = *opened;
    }

    TempFolder tmp;
    std::shared_ptr<db::Db> db;
    std::int64_t now = 1700000000;  // 2023-11-14T22:13:20Z
    store::Clock clock = [this] { return now; };
};

}  // namespace quellorn::testing
