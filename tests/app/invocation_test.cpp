// What a command answers when its arguments or its managed state cannot be had,
// and how its result or error becomes the reply.
#include <gtest/gtest.h>

#include "app/invocation.hpp"
#include "errors/fs_error.hpp"
#include "harness.hpp"

namespace quellorn::testing {
namespace {

// Feeds small command bodies through a dispatcher and compares the exact JSON text that comes
// back. The bodies share one table: the probe covers reading arguments, another covers managed
// state, and the rest turn a fixed result or error into a reply. Each body builds an Invocation
// from the call and either returns early after a failed read or sends one result. This struct is
// the managed state, and its value carries over from one call to the next within a test.
struct Counter {
    int value = 0;
};

// Reads one argument of each kind, in this parameter order, and echoes them.
void invoke_probe(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    auto name = inv.arg<std::string>("name");
    // The failed read already leads to the error reply, so the body just returns. Stopping at the
    // first failure is also what limits the report to one argument: {"cols":-1} is answered for
    // the missing name, not for cols.
    if (!name) return;
    auto cols = inv.arg<std::uint16_t>("cols");
    if (!cols) return;
    // Two layers come back: the outer one is false when a value is present but wrong, such as -3,
    // and the inner optional is empty for null or an absent key. This check looks at the outer
    // layer alone.
    auto line = inv.optional_arg<std::uint32_t>("line");
    if (!line) return;
    auto paths = inv.optional_arg<std::vector<std::string>>("paths");
    if (!paths) return;
    std::string out;
    json::ObjectWriter w(out);
    w.field("name", *name).field("cols", static_cast<std::uint32_t>(*cols)).field("line", *line);
    // Writes -1 for an absent or null list, so it can be told apart from an empty one, which gives
    // 0.
    w.field("paths", static_cast<std::int64_t>(paths->has_value() ? (*paths)->size() : -1));
    w.end();
    inv.succeed(json::parse(out).value());
}

void invoke_needs_state(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    // The lookup goes by the type Counter; "db" is just the field name quoted in the error text,
    // since manage() is given no name.
    auto counter = inv.state<Counter>("db");
    if (!counter) return;
    inv.succeed(++counter->value);
}

void invoke_returns_nothing(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    inv.answer(std::expected<void, std::string>{});
}

void invoke_fails_typed(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    // The error type decides the shape of the failure: this one becomes an object with a code,
    // while a std::string error becomes a plain JSON string.
    inv.answer(std::expected<void, errors::FsError>(std::unexpected(errors::FsError::not_found())));
}

void invoke_fails_text(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    inv.answer(std::expected<int, std::string>(std::unexpected(std::string("path is empty"))));
}

// One entry runs asynchronously, so the typed error also shows that a failure gets back from the
// runtime's threads.
constexpr app::CommandEntry kTable[] = {
    {"probe", app::RunMode::Synchronous, invoke_probe},
    {"needs_state", app::RunMode::Synchronous, invoke_needs_state},
    {"returns_nothing", app::RunMode::Synchronous, invoke_returns_nothing},
    {"fails_typed", app::RunMode::Asynchronous, invoke_fails_typed},
    {"fails_text", app::RunMode::Synchronous, invoke_fails_text},
};

std::string arg_error(const char* key, const char* reason) {
    // Builds the reply as JSON text, outer quotes included, because Answer::json holds it in that
    // form. Quotes inside a reason must therefore arrive already escaped, as in the string cases
    // below. The command name is fixed to probe.
    return std::string("\"invalid args `") + key + "` for command `probe`: " + reason + "\"";
}

// Range and type errors are told apart: 70000 and -1 are integers outside 0 to 65535, so they are
// an invalid value. 2.0 and 1e2 are whole numbers but written as floating point, so they are an
// invalid type, and 1e2 is quoted back as 100.0.
TEST(Invocation, ArgumentErrorsNameTheKeyTheCommandAndTheReason) {
    struct Case {
        const char* args;
        std::string expected;
    } cases[] = {
        {R"({})", arg_error("name", "command probe missing required key name")},
        {R"({"name":null,"cols":1})", arg_error("name", "invalid type: null, expected a string")},
        {R"({"name":5,"cols":1})", arg_error("name", "invalid type: integer `5`, expected a string")},
        {R"({"name":"x"})", arg_error("cols", "command probe missing required key cols")},
        {R"({"name":"x","cols":70000})", arg_error("cols", "invalid value: integer `70000`, expected u16")},
        {R"({"name":"x","cols":-1})", arg_error("cols", "invalid value: integer `-1`, expected u16")},
        {R"({"name":"x","cols":2.5})", arg_error("cols", "invalid type: floating point `2.5`, expected u16")},
        {R"({"name":"x","cols":2.0})", arg_error("cols", "invalid type: floating point `2.0`, expected u16")},
        {R"({"name":"x","cols":1e2})", arg_error("cols", "invalid type: floating point `100.0`, expected u16")},
        {R"({"name":"x","cols":"3"})", arg_error("cols", "invalid type: string \\\"3\\\", expected u16")},
        {R"({"name":"x","cols":1,"line":-3})", arg_error("line", "invalid value: integer `-3`, expected u32")},
        {R"({"name":"x","cols":1,"paths":["a",2]})", arg_error("paths", "invalid type: integer `2`, expected a string")},
        {R"({"name":"x","cols":1,"paths":"a"})", arg_error("paths", "invalid type: string \\\"a\\\", expected a sequence")},
        // Two bad arguments: only the first in parameter order is reported.
        {R"({"cols":-1})", arg_error("name", "command probe missing required key name")},
    };
    DispatchHarness h(kTable);
    for (const auto& c : cases) {
        auto answer = h.call("probe", c.args);
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.json, c.expected) << c.args;
    }
}

TEST(Invocation, OptionalNullAndAbsentAreTheSameAndExtraMembersAreIgnored) {
    DispatchHarness h(kTable);
    // The probe answers a JSON value, whose members come out in key order.
    const std::string expected = R"({"cols":2,"line":null,"name":"x","paths":-1})";
    EXPECT_EQ(h.call("probe", R"({"name":"x","cols":2})").json, expected);
    EXPECT_EQ(h.call("probe", R"({"name":"x","cols":2,"line":null,"paths":null,"extra":[1,{}]})").json, expected);
    // Uses the largest values that fit, 65535 for u16 and 4294967295 for u32, to show that both
    // limits are included. An empty name is accepted as a string.
    EXPECT_EQ(h.call("probe", R"({"name":"","cols":65535,"line":4294967295,"paths":[]})").json,
              R"({"cols":65535,"line":4294967295,"name":"","paths":0})");
}

TEST(Invocation, ByteBodyIsAnsweredForTheFirstKey) {
    DispatchHarness h(kTable);
    // Goes through start_with because start() would parse its text as JSON; the bytes become the
    // call's arguments directly.
    auto answer = h.start_with("probe", std::vector<std::uint8_t>{1, 2, 3}).get();
    EXPECT_EQ(answer.json,
              arg_error("name", "command probe expected a value for key name but the IPC call used a bytes payload"));
}

TEST(Invocation, MissingStateIsNamedAndRegisteredStateIsShared) {
    DispatchHarness h(kTable);
    EXPECT_EQ(h.call("needs_state").json,
              "\"state not managed for field `db` on command `needs_state`. You must register the state before "
              "using this command\"");
    // Registered after the harness was built and after a call has failed, so the state has to be
    // looked up on each call. The answers 1 and 2 then show that both calls reach the same object.
    h.states.manage(std::make_shared<Counter>());
    EXPECT_EQ(h.call("needs_state").json, "1");
    EXPECT_EQ(h.call("needs_state").json, "2");
}

// Checks the three shapes of a reply without a value to show: success with nothing becomes null, a
// typed error stays an object, and an error text is quoted as a JSON string.
TEST(Invocation, RepliesOfBodies) {
    DispatchHarness h(kTable);
    auto nothing = h.call("returns_nothing");
    EXPECT_TRUE(nothing.ok);
    EXPECT_EQ(nothing.json, "null");
    auto typed = h.call("fails_typed");
    EXPECT_FALSE(typed.ok);
    EXPECT_EQ(typed.json, R"({"code":"not_found"})");
    auto text = h.call("fails_text");
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.json, R"("path is empty")");
}

}  // namespace
}  // namespace quellorn::testing
