// The graph cache's batch: one transaction, one stamp, points that are no
// numbers left out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/store/graph_layout_store.hpp"
#include "db_test_support.hpp"
#include "store_fixture.hpp"

namespace quellorn::store {
namespace {

using testing::StoreTest;

// Saves batches of graph points for one hub and reads the table back to see what was stored. The
// cases cover points that are left out without failing the batch, and a database error halfway
// that undoes all of it.
class GraphLayoutStore : public StoreTest {};

TEST_F(GraphLayoutStore, NonFiniteCoordinatesAreSkippedAndNotCounted) {
    const double inf = std::numeric_limits<double>::infinity();
    // Of five points, "a" and "b" remain. One has NaN, one has infinity, and one has an id of only
    // a space and an ideographic space. 1e300 is large but finite, so it is kept.
    const std::vector<GraphLayoutPoint> points = {
        {"a", 1.0, 2.0}, {"nan", std::nan(""), 0.0}, {"inf", 0.0, -inf}, {" \u3000", 1.0, 1.0}, {"b", -3.5, 1e300}};
    auto written = graph_layout_cache_save(*db, "hub", points, clock);
    ASSERT_TRUE(written) << written.error().display();
    EXPECT_EQ(*written, 2u);
    EXPECT_EQ(testing::column_texts(*db, "SELECT group_concat(file_id || ':' || updated_at) FROM (SELECT * FROM "
                                         "graph_layout_cache ORDER BY file_id)"),
              std::vector<std::string>{"a:1700000000,b:1700000000"});
}

TEST_F(GraphLayoutStore, AFailingPointRollsBackTheWholeBatch) {
    ASSERT_TRUE(graph_layout_cache_save(*db, "hub", std::vector<GraphLayoutPoint>{{"old", 1, 1}}, clock));
    // The trigger fails on the second insert, when "first" is already written, so only a rollback
    // can leave "old" alone in the table. It stays active, which is why the last save avoids that
    // id.
    testing::exec_ok(*db,
                     "CREATE TRIGGER refuse_second BEFORE INSERT ON graph_layout_cache WHEN NEW.file_id = 'second' "
                     "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    const std::vector<GraphLayoutPoint> batch = {{"first", 1, 1}, {"second", 2, 2}, {"third", 3, 3}};
    auto written = graph_layout_cache_save(*db, "hub", batch, clock);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), db::DbError::sqlite("refused by test"));
    EXPECT_EQ(testing::column_texts(*db, "SELECT file_id FROM graph_layout_cache"), std::vector<std::string>{"old"});
    // The handle is usable afterwards, with no transaction left open.
    EXPECT_TRUE(graph_layout_cache_save(*db, "hub", std::vector<GraphLayoutPoint>{{"third", 3, 3}}, clock));
}

}  // namespace
}  // namespace quellorn::store
