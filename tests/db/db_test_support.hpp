// Small readers over a Db for the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db.hpp"

namespace quellorn::testing {

// Every value of the first column of `sql`, as text.
inline std::vector<std::string> column_texts(db::Db& db, const std::string& sql) {
    auto rows = db.with_lock([&](db::Session& s) {
        return s.query_list(sql, [](db::sqlite::Row& row) { return row.text(0); });
    });
    EXPECT_TRUE(rows.has_value()) << (rows ? "" : rows.error().display());
    return rows ? *rows : std::vector<std::string>{};
}

inline std::int64_t scalar_int(db::Db& db, const std::string& sql) {
    auto value = db.with_lock([&](db::Session& s) {
        return s.query_one(sql, [](db::sqlite::Row& row) { return row.int64(0); });
    });
    EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().display());
    return value ? *value : -1;
}

inline void exec_ok(db::Db& db, const std::string& sql) {
    auto done = db.with_lock([&](db::Session& s) { return s.exec(sql); });
    ASSERT_TRUE(done.has_value()) << done.error().display();
}

// The schema as SQLite keeps it: type, name and SQL of every object, in name order.
inline std::vector<std::string> schema_dump(db::Db& db) {
    return column_texts(db, "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name");
}

}  // namespace quellorn::testing
