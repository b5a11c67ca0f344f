// Binding a body from its table entry: which parameters it gets, in which order
// they are read, and how what it returns becomes the reply.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>

#include "app/binding.hpp"
#include "harness.hpp"

namespace quellorn::testing {
// Counts the bodies that ran, which tells a refused call from one that got through.
struct Tally {
    int calls = 0;
};
struct Greeting {
    std::string text = "hello";
    std::string greet(const std::string& name) const { return text + " " + name; }
};
}  // namespace quellorn::testing

namespace quellorn::app {
// Supplies the name that the "state not managed for field `tally`" reply shows. It has to be
// declared before kTable, whose bind entries use State<Tally>.
template <>
struct StateName<testing::Tally> {
    static constexpr std::string_view value = "tally";
};
template <>
struct StateName<testing::Greeting> {
    static constexpr std::string_view value = "greeting";
};
}  // namespace quellorn::app

namespace quellorn::testing {
namespace {

using app::Arg;
using app::State;
using Text = std::string;

// Answers its parameters as they arrived, so the test sees order and values.
std::string describe(Tally& tally, const Text& name, std::optional<std::uint32_t> count, runtime::AppHandle& app) {
    // Counted before the reply is built, so the first call already reports 1.
    ++tally.calls;
    return name + "/" + (count ? std::to_string(*count) : "none") + "/" + std::to_string(tally.calls) + "/" +
           app.config_dir().string();
}
void do_nothing(Tally& tally) { ++tally.calls; }
// Always takes the error path; the int is there only to give the result a success type.
std::expected<int, std::string> refuse(const Text& why) { return std::unexpected(why); }

// The template arguments after each function follow the order of its parameters: describe takes
// the tally, name, count and app. The text in an Arg is the key looked up in the call's JSON
// arguments.
constexpr app::CommandEntry kTable[] = {
    {"describe", app::RunMode::Synchronous,
     app::bind<describe, State<Tally>, Arg<Text, "name">, Arg<std::optional<std::uint32_t>, "count">, app::App>},
    {"do_nothing", app::RunMode::Inline, app::bind<do_nothing, State<Tally>>},
    {"refuse", app::RunMode::Synchronous, app::bind<refuse, Arg<Text, "why">>},
    {"greet", app::RunMode::Synchronous, app::bind<&Greeting::greet, State<Greeting>, Arg<Text, "name">>},
};

TEST(Binding, ArgumentsAreReadBeforeStatesAndTheFirstFailureAnswers) {
    DispatchHarness h(kTable);
    // These run while no Tally is managed. The first two fail on an argument; only the third,
    // whose arguments are all good, gets as far as the missing state.
    struct Case {
        const char* args;
        std::string expected;
    } before_state[] = {
        // The state is missing too, yet the argument is reported: arguments come first.
        {R"({})", R"("invalid args `name` for command `describe`: command describe missing required key name")"},
        {R"({"name":"a","count":-1})",
         R"("invalid args `count` for command `describe`: invalid value: integer `-1`, expected u32")"},
        {R"({"name":"a"})",
         R"("state not managed for field `tally` on command `describe`. You must register the state before using this command")"},
    };
    for (const auto& c : before_state) EXPECT_EQ(h.call("describe", c.args).json, c.expected) << c.args;

    // The test keeps its own pointer so that it can read the count after the calls.
    auto tally = std::make_shared<Tally>();
    h.states.manage(tally);
    h.app->conf_dir = "/conf";
    // The double slash is the separator followed by the leading slash of "/conf". A missing count
    // reads as "none", and so does the null in the next call.
    EXPECT_EQ(h.call("describe", R"({"name":"a"})").json, R"("a/none/1//conf")");
    EXPECT_EQ(h.call("describe", R"({"name":"b","count":null})").json, R"("b/none/2//conf")");
    // Arguments are matched by key, so their order in the object does not matter, and the unknown
    // "extra" is ignored.
    EXPECT_EQ(h.call("describe", R"({"count":3,"name":"c","extra":[]})").json, R"("c/3/3//conf")");
    EXPECT_EQ(tally->calls, 3) << "a refused call never reaches its body";
}

TEST(Binding, WhatTheBodyReturnsIsTheReply) {
    DispatchHarness h(kTable);
    auto tally = std::make_shared<Tally>();
    h.states.manage(tally);
    h.states.manage(std::make_shared<Greeting>());
    // A body that returns void still answers, with JSON null.
    auto nothing = h.call("do_nothing");
    EXPECT_TRUE(nothing.ok);
    EXPECT_EQ(nothing.json, "null");
    EXPECT_EQ(tally->calls, 1);
    // The error text of the std::expected becomes the reply itself, as a JSON string, with ok
    // false.
    auto refused = h.call("refuse", R"({"why":"path is empty"})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"("path is empty")");
    // Here the bound function is a member: it runs on the managed Greeting, whose default text
    // gives the "hello".
    EXPECT_EQ(h.call("greet", R"({"name":"you"})").json, R"("hello you")");
}

}  // namespace
}  // namespace quellorn::testing
