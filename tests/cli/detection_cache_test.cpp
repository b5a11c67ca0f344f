// The detection commands over a real database file: the one-hour cache, all or
// nothing for cli_detect_all, and the commands through the dispatcher.
#include <gtest/gtest.h>

#include "../pty/test_support.hpp"
#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"
#include "db/open.hpp"
#include "json/writer.hpp"
#include "services/cli_detection/detection_cache.hpp"

namespace quellorn::testing {
namespace {

using cli::CliDetection;

// Checks when a stored detection may be reused and when the programs have to be probed again. The
// freshness rule is tested alone first; the fixture then puts a migrated database beside fake
// programs that log each run. Tests place rows of a chosen age in the table, call the detection
// functions and use the run count to tell a cached answer from a new probe. The last test sends
// the same work through the dispatcher, where the registry and database are managed state.
TEST(DetectionFreshness, AnHourOldIsStaleAndTheFutureIsFresh) {
    struct Case {
        std::int64_t detected_at, now;
        bool fresh;
    };
    // A row is fresh while its age stays below the limit: stamped at 0 it is stale exactly one
    // hour later, stamped at 1 it still has a millisecond left. A stamp from the future is
    // accepted within limits, 30 minutes ahead being fresh and two hours ahead stale. The last two
    // rows would overflow a plain subtraction.
    const std::int64_t hour = cli::kDetectionMaxAgeMs;
    const Case cases[] = {
        {0, hour, false},
        {1, hour, true},
        {10 * hour, 10 * hour, true},
        {hour / 2 + 5 * hour, 5 * hour, true},  // stamped 30 minutes ahead: the clock went back
        {2 * hour, 0, false},
        {INT64_MIN, INT64_MAX, false},          // no overflow on absurd rows
        {INT64_MAX, INT64_MIN, false},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::is_fresh(c.detected_at, c.now, hour), c.fresh) << c.detected_at << " " << c.now;
}

// Fields are initialised in the order written, so dir has to stay ahead of bin and counter, which
// are built from it.
struct CacheTest : ::testing::Test {
    TempDir dir;
    std::shared_ptr<db::Db> database;
    std::shared_ptr<cli::CliRegistry> registry;
    cli::DetectOptions options;
    std::filesystem::path bin = dir / "bin";
    std::filesystem::path counter = dir / "probes";

    void SetUp() override {
        auto opened = db::db_open_and_migrate(dir / "data" / "quellorn.db");
        ASSERT_TRUE(opened) << opened.error().display();
        database = *opened;
        auto loaded = cli::load_cli_registry_file(std::filesystem::path(QUELLORN_RESOURCE_DIR) / "cli-registry.json");
        ASSERT_TRUE(loaded);
        // The bundled entries, each pointed at a fake program that counts its runs.
        auto file = cli::CliRegistryFile{1, loaded->entries()};
        // The qa- prefix keeps a really installed program from being found in place of the fake.
        // Each run adds one line to the counter file and prints a text such as "codex 3.2.1", from
        // which the version is taken.
        for (auto& e : file.entries) {
            const std::string name = "qa-" + e.id;
            e.detect_binaries = {name};
            write_script(bin / name, "echo " + e.id + " >> \"" + counter.string() + "\"\necho '" + e.id + " 3.2.1'");
        }
        registry = std::make_shared<cli::CliRegistry>(std::move(file));
        options.search_path = bin.string();
        // A fixed clock, fifty hours after zero, lets rows be aged to the exact millisecond and
        // leaves room to subtract from it.
        options.now_ms = 50 * cli::kDetectionMaxAgeMs;
    }
    // The count runs on through the whole test, so expectations add up. Before the first probe the
    // file does not exist, and the loop then counts 0.
    std::size_t probes() {
        std::ifstream in(counter);
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
    // The "(cached)" name and the default status differ from what a probe of the fakes yields, so
    // an answer shows where it came from.
    CliDetection row(const std::string& id, std::int64_t detected_at, std::string status = "not_installed") {
        return CliDetection{id, id + " (cached)", std::move(status), std::nullopt, std::nullopt, std::nullopt, detected_at};
    }
};

TEST_F(CacheTest, DetectOneAnswersAFreshRowAndDetectsPastTheHour) {
    // The row is one millisecond short of an hour old, so it must be answered without a probe. The
    // next step stores the same row at exactly one hour, which is stale.
    ASSERT_TRUE(cli::upsert_cli_detection(*database, row("codex", options.now_ms - cli::kDetectionMaxAgeMs + 1)));
    auto cached = cli::cli_detect_one(*registry, *database, "codex", false, options);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->display_name, "codex (cached)");
    EXPECT_EQ(probes(), 0u);

    ASSERT_TRUE(cli::upsert_cli_detection(*database, row("codex", options.now_ms - cli::kDetectionMaxAgeMs)));
    auto detected = cli::cli_detect_one(*registry, *database, "codex", false, options);
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->status, "installed");
    EXPECT_EQ(detected->version, "3.2.1");
    EXPECT_EQ(probes(), 1u);
    // ... and the new record replaced the row.
    auto stored = cli::get_cli_detection(*database, "codex", options.now_ms, cli::kDetectionMaxAgeMs);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(**stored, *detected);

    // The row just stored has age zero, so only the force flag can explain the second probe.
    auto forced = cli::cli_detect_one(*registry, *database, "codex", true, options);
    EXPECT_EQ(probes(), 2u);
    EXPECT_EQ(cli::cli_detect_one(*registry, *database, "Codex", false, options).error(),
              "cli id 'Codex' not in registry");
}

TEST_F(CacheTest, DetectAllUsesTheCacheOnlyWhenEveryRowIsFresh) {
    // Six fresh rows and one stale one: all seven are probed and rewritten.
    for (const auto& e : registry->entries())
        ASSERT_TRUE(cli::upsert_cli_detection(*database, row(e.id, options.now_ms - (e.id == "goose" ? cli::kDetectionMaxAgeMs : 5))));
    // Goose is exactly an hour old and the others 5 ms. Seven probes, not one, show that a single
    // stale row sends the whole list back to detection.
    const auto detected = cli::cli_detect_all(*registry, *database, false, options);
    ASSERT_EQ(detected.size(), 7u);
    EXPECT_EQ(probes(), 7u);
    for (const auto& d : detected) {
        EXPECT_EQ(d.status, "installed");
        EXPECT_EQ(d.detected_at, options.now_ms);
    }

    // Now all fresh: answered from the table, each row with its own time.
    ASSERT_TRUE(cli::upsert_cli_detection(*database, row("aider", options.now_ms + 60'000, "timeout")));
    // The probe count stays at 7 although the aider row is stamped a minute ahead. Its timeout
    // status must come from the table, as a probe would have said installed.
    const auto cached = cli::cli_detect_all(*registry, *database, false, options);
    EXPECT_EQ(probes(), 7u);
    ASSERT_EQ(cached.size(), 7u);
    // Fixes the order of the answer. It is not sorted by id, since aider would then stand before
    // claude, codex, cursor and goose and come no later than third of seven.
    EXPECT_EQ(cached[3].cli_id, "aider");
    EXPECT_EQ(cached[3].status, "timeout");
    EXPECT_EQ(cached[3].detected_at, options.now_ms + 60'000);

    (void)cli::cli_detect_all(*registry, *database, true, options);
    EXPECT_EQ(probes(), 14u);

    cli::cli_detection_invalidate(*database);
    // The star unwraps the lookup, which succeeds; what must be empty is the optional row inside
    // it.
    EXPECT_FALSE(*cli::get_cli_detection(*database, "claude", options.now_ms, cli::kDetectionMaxAgeMs));
}

TEST_F(CacheTest, WhenTheTableCannotBeUsedTheDetectionsAreStillAnswered) {
    // With the table gone, both reading and storing rows fail, and the commands must still answer
    // from probes: seven for the full list and one for claude make the 8 checked at the end.
    auto dropped = database->with_lock([](db::Session& s) { return s.exec("DROP TABLE cli_detections"); });
    ASSERT_TRUE(dropped);
    EXPECT_EQ(cli::cli_detect_all(*registry, *database, false, options).size(), 7u);
    EXPECT_EQ(cli::cli_detect_one(*registry, *database, "claude", false, options)->status, "installed");
    cli::cli_detection_invalidate(*database);  // the error is dropped
    EXPECT_EQ(probes(), 8u);
}

// Through the dispatcher, with the program's own PATH pointed at the fakes.
TEST_F(CacheTest, TheCommandsThroughTheDispatcher) {
    // The commands take no DetectOptions, so the fakes are found through PATH. Declared before the
    // harness, it is destroyed after the harness has stopped its threads.
    ScopedEnv path("PATH", bin.string());
    DispatchHarness h(app::commands::cli_commands());
    h.states.manage(registry);
    h.states.manage(database);

    auto one = h.call("cli_detect_one", R"({"cliId":"cursor"})");
    ASSERT_TRUE(one.ok) << one.json;
    // Compares the reply only up to detected_at, because the commands use the real clock and the
    // time cannot be known beforehand.
    EXPECT_NE(one.json.find(R"("cli_id":"cursor","display_name":"Cursor Agent","status":"installed","binary_path":")" +
                            (bin / "qa-cursor").string() + R"(","version":"3.2.1","source":"path","detected_at":)"),
              std::string::npos)
        << one.json;

    EXPECT_EQ(h.call("cli_detect_one", R"({"cliId":"Cursor"})").json, R"("cli id 'Cursor' not in registry")");
    EXPECT_EQ(h.call("cli_detect_one", R"({"cliId":"cursor","force":"yes"})").json,
              R"("invalid args `force` for command `cli_detect_one`: invalid type: string \"yes\", expected a boolean")");
    EXPECT_EQ(h.call("cli_detect_one", R"({"force":true})").json,
              R"("invalid args `cliId` for command `cli_detect_one`: command cli_detect_one missing required key cliId")");
    // Still 1 from the first call: an unknown id, a wrong type and a missing key are each answered
    // without running a program.
    EXPECT_EQ(probes(), 1u);

    // A null force counts as not given. Just cursor has a row so far, so the list is incomplete
    // and all seven are probed, cursor again among them: 1 + 7 = 8.
    auto all = h.call("cli_detect_all", R"({"force":null})");
    ASSERT_TRUE(all.ok);
    auto list = json::parse(all.json);
    ASSERT_TRUE(list && list->is_array());
    EXPECT_EQ(list->as_array().size(), 7u);
    EXPECT_EQ(probes(), 8u);
    EXPECT_EQ(h.call("cli_detection_invalidate").json, "null");
    // Ids are matched as given, without trimming, and the error quotes the leading space. A null
    // id asks for the whole registry instead; rfind from position 0 tests how that reply begins.
    EXPECT_EQ(h.call("cli_registry_get", R"({"id":" claude"})").json, R"("cli id ' claude' not found")");
    EXPECT_EQ(h.call("cli_registry_get", R"({"id":null})").json.rfind(R"({"entries":[)", 0), 0u);
}

}  // namespace
}  // namespace quellorn::testing
