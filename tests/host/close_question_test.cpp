// The window's close decision, step by step: the page is asked once per request,
// and the window stays open only while the page has answered that it asks the user.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/close_question.hpp"

namespace quellorn::host {
namespace {

using Step = CloseQuestion::Step;
struct Request {
    bool page_can_be_asked;
};
// What the page said about the close: false when it has nothing to ask, true when it is asking the
// user itself, and empty when the question failed. The empty value leads to a close just as false
// does, so a broken page cannot hold the window open.
struct Answer {
    std::optional<bool> keep_open;
};
struct TimeOut {};
using Event = std::variant<Request, Answer, TimeOut>;

// Turns one scripted event into the matching call and hands back the step it produced. Whatever is
// neither a request nor an answer counts as a time-out, so a new kind of event needs its own
// branch before the last line.
Step apply(CloseQuestion& question, const Event& event) {
    if (const auto* r = std::get_if<Request>(&event)) return question.requested(r->page_can_be_asked);
    if (const auto* a = std::get_if<Answer>(&event)) return question.answered(a->keep_open);
    return question.timed_out();
}

TEST(CloseQuestion, FollowsTheRequestsAnswersAndTimeOuts) {
    struct Case {
        std::string name;
        std::vector<Event> events;
        std::vector<Step> steps;
    };
    // Each event has exactly one expected step at the same position. In the silent page case, the
    // request gives AskPage, the time-out gives Close, and the answer of true that follows gives
    // Wait instead of KeepOpen, because the question was already settled.
    const std::vector<Case> cases = {
        {"no page to ask closes at once", {Request{false}}, {Step::Close}},
        {"a page with nothing to ask about lets it close", {Request{true}, Answer{false}}, {Step::AskPage, Step::Close}},
        {"a page that asks the user keeps it open", {Request{true}, Answer{true}}, {Step::AskPage, Step::KeepOpen}},
        {"a failed question closes", {Request{true}, Answer{std::nullopt}}, {Step::AskPage, Step::Close}},
        {"a silent page closes when the time is up, and its late answer changes nothing",
         {Request{true}, TimeOut{}, Answer{true}},
         {Step::AskPage, Step::Close, Step::Wait}},
        {"a second request while the page decides waits for that answer",
         {Request{true}, Request{true}, Answer{true}},
         {Step::AskPage, Step::Wait, Step::KeepOpen}},
        {"the page's own close after the user agreed is asked again, and lets it close",
         {Request{true}, Answer{true}, Request{true}, Answer{false}},
         {Step::AskPage, Step::KeepOpen, Step::AskPage, Step::Close}},
        {"a timer left over after the answer changes nothing", {Request{true}, Answer{true}, TimeOut{}},
         {Step::AskPage, Step::KeepOpen, Step::Wait}},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, since the steps depend on what was asked and answered
        // before.
        CloseQuestion question;
        std::vector<Step> steps;
        for (const auto& event : c.events) steps.push_back(apply(question, event));
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

}  // namespace
}  // namespace quellorn::host
