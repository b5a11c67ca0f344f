// The bridge's text forms, and the page's side of the contract, run in a real
// JavaScriptCore context (no display needed).
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <span>
#include <string>
#include <vector>

#include "host/bridge_protocol.hpp"
#include "host/bridge_script.hpp"
#include "host/glib_handles.hpp"
#include "json/reader.hpp"

namespace quellorn::host {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// Evaluates `script` and returns the result converted to a string (or the exception's text).
std::string evaluate(JSCContext* context, const std::string& script) {
    auto result = adopt(jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size())));
    if (JSCException* exception = jsc_context_get_exception(context)) {
        std::string text = std::string("exception: ") + jsc_exception_get_message(exception);
        jsc_context_clear_exception(context);
        return text;
    }
    GCharPtr text(jsc_value_to_string(result.get()));
    return text.get();
}

TEST(DecodeArguments, JsonObjectsPassAndEverythingElseIsRefusedWithItsReason) {
    struct Case {
        std::string body;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases{
        {R"({"hiveId":"h1","n":[1,2.5]})", ""},
        {"{}", ""},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1,2]", "invalid args for command `cmd`: the arguments are not a JSON object"},
        {"null", "invalid args for command `cmd`: the arguments are not a JSON object"},
        {"\"text\"", "invalid args for command `cmd`: the arguments are not a JSON object"},
        {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
    };
    for (const Case& c : cases) {
        auto decoded = decode_arguments("cmd", kArgumentsJson, c.body);
        if (c.error.empty()) {
            ASSERT_TRUE(decoded.has_value()) << c.body << ": " << decoded.error();
            EXPECT_EQ(std::get<json::Value>(*decoded), *json::parse(c.body)) << c.body;
        } else {
            ASSERT_FALSE(decoded.has_value()) << c.body;
            EXPECT_EQ(decoded.error(), c.error) << c.body;
        }
    }
}

TEST(DecodeArguments, RawBytesComeAsBase64AndAreRefusedWhenMalformed) {
    auto bytes = decode_arguments("cmd", kArgumentsBytes, "AAH+/w==");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::get<Bytes>(*bytes), (Bytes{0x00, 0x01, 0xfe, 0xff}));

    auto empty = decode_arguments("cmd", kArgumentsBytes, "");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(std::get<Bytes>(*empty).empty());

    for (const char* bad : {"AAH", "A=AA", "AA AA", "AA==AA==", "****"})
        EXPECT_FALSE(decode_arguments("cmd", kArgumentsBytes, bad).has_value()) << bad;
    EXPECT_FALSE(decode_arguments("cmd", "text", "{}").has_value());
}

TEST(ReplyEnvelope, MarksSuccessAndFailureAndKeepsFailureObjects) {
    EXPECT_EQ(encode_reply(runtime::Reply{true, R"({"a":1})", {}}), R"(1{"a":1})");
    json::Value error = json::Object{};
    error.set("code", "not_found");
    EXPECT_EQ(encode_reply(runtime::Reply{false, {}, error}), R"(0{"code":"not_found"})");
    EXPECT_EQ(encode_reply(runtime::Reply{false, {}, json::Value("Command x not found")}), R"(0"Command x not found")");
    EXPECT_EQ(encode_failure_text("say \"no\""), R"(0"say \"no\"")");
}

TEST(JsStringLiteral, EveryTextReadsBackUnchangedInJavaScript) {
    auto context = adopt(jsc_context_new());
    const std::vector<std::string> texts{
        "",
        "plain",
        "quote \" and backslash \\ and </script>",
        "lines\nand\r\ttabs",
        "nul \0 and \x01\x1f\x7f"s,
        "line separator \xe2\x80\xa8 paragraph \xe2\x80\xa9 end",
        "umlaut \xc3\xa4 emoji \xf0\x9f\x90\x9d",
        "\");throw new Error('escaped');(\"",
    };
    for (const std::string& text : texts) {
        auto value = adopt(jsc_context_evaluate(context.get(), js_string_literal(text).c_str(), -1));
        ASSERT_EQ(jsc_context_get_exception(context.get()), nullptr) << js_string_literal(text);
        ASSERT_TRUE(jsc_value_is_string(value.get()));
        GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        EXPECT_EQ(std::string(data, size), text);
        g_bytes_unref(bytes);
    }
}

// Without the page's API (another document) an event script does nothing.
TEST(DeliveryBody, DoesNothingWithoutThePageApi) {
    auto context = adopt(jsc_context_new());
    const std::vector<Delivery> deliveries{{1, 1, "x", "1"}};
    const DeliveryArguments texts = delivery_arguments(deliveries);
    for (const char* window : {"var window = {};", "var window = { __QUELLORN__: {} };"}) {
        evaluate(context.get(), window);
        auto index = adopt(jsc_value_new_string(context.get(), texts.index.c_str()));
        auto payloads = adopt(jsc_value_new_string(context.get(), texts.payloads.c_str()));
        jsc_context_set_value(context.get(), "sentIndex", index.get());
        jsc_context_set_value(context.get(), "sentPayloads", payloads.get());
        EXPECT_EQ(evaluate(context.get(), "(function (index, payloads) { " + std::string(kDeliveryBody) +
                                              " })(sentIndex, sentPayloads)"),
                  "undefined")
            << window;
    }
}

// The page's `window.__QUELLORN__` against a stand-in port, in a bare JavaScript
// context with just enough of a window for the script.
class PageApi : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = adopt(jsc_context_new());
        run(R"(
            var listeners = [];
            var window = globalThis;
            window.addEventListener = (type, fn) => listeners.push(fn);
            var posted = [];
            var port = { postMessage: (m) => posted.push(m), onmessage: null };
            var reply = (id, envelope) => port.onmessage({ data: [id, envelope] });
            var results = [];
            var record = (p) => p.then((v) => results.push(['ok', v]), (e) => results.push(['err', e]));
        )");
        run(page_api_script("12", "main"));
        // What the page's event entry needs of a window, and a way to send it events as
        // the host does: JSON index and the payloads one after another.
        run(R"(
            var now = 0; var performance = { now: () => now };
            var frames = []; var requestAnimationFrame = (f) => frames.push(f);
            var document = { hidden: false };
            var timers = []; var setTimeout = (f, ms) => timers.push([f, ms]);
            var reported = []; var reportError = (e) => { reported.push(String(e)); };
            // Draws a frame, then runs what was set to follow it at once.
            var drawFrame = () => {
                frames.splice(0).forEach((f) => f(now));
                const due = timers.filter(([, ms]) => ms === 0);
                timers = timers.filter(([, ms]) => ms !== 0);
                due.forEach(([f]) => f());
            };
            var deliver = (list) => {
                const names = [...new Set(list.map((d) => d[1]))];
                const index = [names];
                let payloads = '';
                for (const [handler, event, id, payload] of list) {
                    index.push(handler, names.indexOf(event), id, payload.length);
                    payloads += payload;
                }
                return __QUELLORN__.__deliverAll(JSON.stringify(index), payloads);
            };
        )");
    }
    std::string run(const std::string& script) { return evaluate(context_.get(), script); }
    // Runs one event script as the host does: its fixed source, the events as its arguments.
    std::string deliver_from_host(std::span<const Delivery> deliveries) {
        const DeliveryArguments texts = delivery_arguments(deliveries);
        auto index = adopt(jsc_value_new_string(context_.get(), texts.index.c_str()));
        auto payloads = adopt(jsc_value_new_string(context_.get(), texts.payloads.c_str()));
        jsc_context_set_value(context_.get(), "sentIndex", index.get());
        jsc_context_set_value(context_.get(), "sentPayloads", payloads.get());
        return run("(function (index, payloads) { " + std::string(kDeliveryBody) + " })(sentIndex, sentPayloads)");
    }
    // Listens on `events` in order (handlers 1, 2, ...), each answered with event id 10 + n;
    // every delivery lands in `seen` as [handler, event, id, payload].
    void listen_to(const std::vector<std::string>& events) {
        connect_port();
        run("var seen = [];");
        for (std::size_t i = 0; i < events.size(); ++i) {
            const std::string handler = std::to_string(i + 1);
            run("__QUELLORN__.listen(" + js_string_literal(events[i]) + ", (e) => seen.push([" + handler +
                ", e.event, e.id, e.payload]));");
            run("reply(" + handler + ", '1" + std::to_string(10 + i + 1) + "');");
        }
    }
    void connect_port() {
        run("listeners.forEach((fn) => fn({ source: window, data: '__quellorn_bridge_port__', ports: [port], "
            "stopImmediatePropagation() {} }));");
    }

    GObjectPtr<JSCContext> context_;
};

TEST_F(PageApi, CallsWaitForThePortAndSettleFromTheEnvelope) {
    EXPECT_EQ(run("JSON.stringify([__QUELLORN__.os, __QUELLORN__.metadata])"),
              R"([{"platform":"linux","version":"12"},{"currentWindow":{"label":"main"}}])");
    run("record(__QUELLORN__.invoke('ping'));");
    EXPECT_EQ(run("posted.length"), "0");  // no port yet: the call waits
    connect_port();
    run("record(__QUELLORN__.invoke('fs_read_file', { path: '/x' }));"
        "record(__QUELLORN__.invoke('bytes', new Uint8Array([9, 1, 2, 3]).subarray(1, 3)));"
        "record(__QUELLORN__.invoke('nothing', () => 1));");
    EXPECT_EQ(run("JSON.stringify(posted.map((m) => [m[0], m[1], m[2], m[3] instanceof Uint8Array ? Array.from(m[3]) : m[3]]))"),
              R"([[1,"ping","json","{}"],[2,"fs_read_file","json","{\"path\":\"/x\"}"],[3,"bytes","bytes",[1,2]]])");

    run(R"(reply(1, '1"pong"'); reply(2, '0{"code":"not_found"}'); reply(3, '1'); reply(99, '1null');)");
    EXPECT_EQ(run("JSON.stringify(results)"),
              R"([["err","the arguments of nothing cannot be written as JSON"],["ok","pong"],["err",{"code":"not_found"}],["ok",null]])");
}

TEST_F(PageApi, ListenRegistersACallbackAndUnlistenEndsIt) {
    connect_port();
    run("var seen = []; var stop = null;"
        "__QUELLORN__.listen('pty:data:1', (e) => seen.push(e)).then((s) => { stop = s; });");
    EXPECT_EQ(run("JSON.stringify(posted[0])"),
              R"([1,"plugin:event|listen","json","{\"event\":\"pty:data:1\",\"target\":{\"kind\":\"Any\"},\"handler\":1}"])");
    run("reply(1, '117');");  // success envelope of the event id 17
    run(R"(deliver([[1, 'pty:data:1', 17, '"hi"'], [2, 'other', 18, '1']]);)");
    EXPECT_EQ(run("JSON.stringify(seen)"), R"([{"event":"pty:data:1","id":17,"payload":"hi"}])");

    run("stop();");
    EXPECT_EQ(run("JSON.stringify(posted[1])"),
              R"([2,"plugin:event|unlisten","json","{\"event\":\"pty:data:1\",\"eventId\":17}"])");
    run(R"(deliver([[1, 'pty:data:1', 17, '"late"']]);)");
    EXPECT_EQ(run("seen.length"), "1");
}

// An event script as the host sends it: each delivery reaches its handler, in order,
// with its payload as data, whatever characters the payloads and event names hold;
// the script answers with the page's word on when the next may come.
TEST_F(PageApi, EventsReachTheirHandlersInOrderWithTheirPayloadsAsData) {
    listen_to({"pty:data:ab-12", "deep-link://new-url", "m\xc3\xa4rz:\xf0\x9f\x90\x9d"});
    const std::vector<Delivery> deliveries{
        {1, 3, "pty:data:ab-12", R"j("out\u0000put \"")j"},
        {2, 4, "deep-link://new-url", R"(["quellorn://x?a=1"])"},
        {3, 5, "m\xc3\xa4rz:\xf0\x9f\x90\x9d", "\"umlaut \xc3\xa4 bee \xf0\x9f\x90\x9d\xf0\x9f\x90\x9d line \xe2\x80\xa8 end\""},
        {1, 6, "pty:data:ab-12", R"({"code":1,"list":[1.5,null,true]})"},
        {2, 7, "deep-link://new-url", "\"\xe4\xb8\xad\xe6\x96\x87\""},
        {1, 8, "pty:data:ab-12", "\"\""},
    };
    EXPECT_EQ(deliver_from_host(deliveries), "undefined");
    EXPECT_EQ(run("JSON.stringify(seen) === JSON.stringify(["
                  "[1, 'pty:data:ab-12', 3, 'out\\u0000put \"'],"
                  "[2, 'deep-link://new-url', 4, ['quellorn://x?a=1']],"
                  "[3, 'm\\u00e4rz:\\u{1f41d}', 5, 'umlaut \\u00e4 bee \\u{1f41d}\\u{1f41d} line \\u2028 end'],"
                  "[1, 'pty:data:ab-12', 6, { code: 1, list: [1.5, null, true] }],"
                  "[2, 'deep-link://new-url', 7, '\\u4e2d\\u6587'],"
                  "[1, 'pty:data:ab-12', 8, '']]) || JSON.stringify(seen)"),
              "true");
    EXPECT_EQ(run("reported.length"), "0");

    // Once a frame the page asked for is overdue, a script waits for it and answers
    // with a promise settled once its events are handed over.
    run("now = 100;");
    EXPECT_EQ(deliver_from_host(std::span<const Delivery>(deliveries).subspan(0, 1)), "[object Promise]");
    EXPECT_EQ(run("seen.length"), "6");
    run("drawFrame();");
    EXPECT_EQ(run("seen.length"), "7");
}

// The host keeps a couple of scripts on their way, so one may come after the page
// asked for time to draw: once a frame is overdue, a script's events wait for it (and
// so do the scripts after them, in order), unless the page draws no frames; a script
// only for streams paced by their consumers does not wait when nothing else does.
TEST_F(PageApi, EventsThatComeOnceAFrameIsOverdueWaitForIt) {
    listen_to({"hits", "pty:data:1"});
    run("__QUELLORN__.listen('pty:data:2', (e) => seen.push([3, e.event, e.id, e.payload]), { ownPace: true });"
        "reply(3, '13');");
    run(R"(
        var answers = [];
        var send = (label, list) => {
            const answer = deliver(list);
            if (answer === undefined) answers.push(label + ': at once');
            else answer.then(() => answers.push(label + ': later'));
        };
        var payloads = () => seen.map((s) => s[3]).join();
    )");
    struct Step {
        const char* script;
        const char* payloads;  // handed over so far
        const char* answers;   // all answers so far
    };
    const std::vector<Step> steps{
        {"send('a', [[1, 'hits', 11, '1']]);", "1", "a: at once"},
        {"now = 20; send('b', [[1, 'hits', 11, '2']]);", "1,2", "a: at once,b: at once"},
        {"now = 40; send('c', [[1, 'hits', 11, '3']]);", "1,2", "a: at once,b: at once"},
        {"send('d', [[2, 'pty:data:1', 12, '4'], [1, 'hits', 11, '5']]);", "1,2", "a: at once,b: at once"},
        {"send('e', [[3, 'pty:data:2', 13, '6']]);", "1,2", "a: at once,b: at once"},
        {"drawFrame();", "1,2,3,4,5,6", "a: at once,b: at once,c: later,d: later,e: later"},
        {"answers = []; now = 50; send('f', [[3, 'pty:data:2', 13, '7']]);", "1,2,3,4,5,6,7", "f: at once"},
        {"now = 100; send('g', [[3, 'pty:data:2', 13, '8']]);", "1,2,3,4,5,6,7,8", "f: at once,g: at once"},
        {"send('h', [[1, 'hits', 11, '9']]);", "1,2,3,4,5,6,7,8", "f: at once,g: at once"},
        {"document.hidden = true; send('i', [[1, 'hits', 11, '10']]);", "1,2,3,4,5,6,7,8",
         "f: at once,g: at once"},
        {"timers.splice(0).forEach(([f]) => f());", "1,2,3,4,5,6,7,8,9,10",
         "f: at once,g: at once,h: later,i: later"},
        {"answers = []; send('j', [[1, 'hits', 11, '11']]);", "1,2,3,4,5,6,7,8,9,10,11", "j: at once"},
    };
    for (const Step& step : steps) {
        run(step.script);
        EXPECT_EQ(run("payloads()"), step.payloads) << step.script;
        EXPECT_EQ(run("answers.join()"), step.answers) << step.script;
    }
}

// A payload that is not JSON is refused on its own and never runs; the deliveries
// after it still arrive whole.
TEST_F(PageApi, AMalformedPayloadIsRefusedAloneAndNeverRuns) {
    listen_to({"x"});
    run("var ran = false;");
    const std::vector<Delivery> deliveries{
        {1, 1, "x", "1);ran=true;("},
        {1, 2, "x", "\"unterminated"},
        {1, 3, "x", R"({"after":"both"})"},
        {1, 4, "x", "\"],[1,0,5,3],[\""},
        {9, 5, "x", "1"},  // no such handler: dropped
    };
    deliver_from_host(deliveries);
    EXPECT_EQ(run("JSON.stringify(seen)"), R"([[1,"x",3,{"after":"both"}],[1,"x",4,"],[1,0,5,3],["]])");
    EXPECT_EQ(run("reported.length"), "2");
    EXPECT_EQ(run("ran"), "false");
}

// Bytes that are not UTF-8, and NUL bytes, arrive as U+FFFD, in payloads and event
// names alike, and the payloads after them keep their bounds.
TEST_F(PageApi, TextThatIsNotUtf8ArrivesWithReplacementCharacters) {
    listen_to({"bad\xef\xbf\xbdname", "x"});
    const std::vector<Delivery> deliveries{
        {1, 1, "bad\xffname", "\"a\xff" "b\""},
        {2, 2, "x", "\"nul \0 byte\""s},
        {2, 3, "x", "\"cut \xf0\x9f\x90\""},
        {2, 4, "x", "\"lone \xed\xa0\x80 surrogate\""},
        {2, 5, "x", "\"after \xf0\x9f\x90\x9d\""},
    };
    deliver_from_host(deliveries);
    EXPECT_EQ(run("JSON.stringify(seen) === JSON.stringify(["
                  "[1, 'bad\\ufffdname', 1, 'a\\ufffdb'],"
                  "[2, 'x', 2, 'nul \\ufffd byte'],"
                  "[2, 'x', 3, 'cut \\ufffd\\ufffd\\ufffd'],"
                  "[2, 'x', 4, 'lone \\ufffd\\ufffd\\ufffd surrogate'],"
                  "[2, 'x', 5, 'after \\u{1f41d}']]) || JSON.stringify(seen)"),
              "true");
}

// Each payload reads as JSON.parse reads its text: the handler gets that, or the
// page reports a refusal; none of these texts runs.
TEST_F(PageApi, PayloadsReadAsJsonWouldReadThemAndNeverRun) {
    const std::vector<std::string> payloads{
        R"("")",
        R"("plain output\r\n")",
        R"("all escapes \" \\ \/ \b \f \n \r \t \u001b[31m \uD83D\uDE00 \u00e4 \ud800")",
        "\"raw UTF-8 \xc3\xa4 \xf0\x9f\x90\x9d\"",
        "\"line separator \xe2\x80\xa8 raw\"",
        "\"paragraph separator \xe2\x80\xa9 raw\"",
        "\"raw control \x01 character\"",
        R"("octal \1 escape")",
        R"("nul \0 escape")",
        R"("hex \x41 escape")",
        R"("short \u12 escape")",
        R"("unicode \u{41} escape")",
        R"("escaped closing quote\")",
        R"("a" + (ran = true) + "b")",
        R"("a","b")",
        R"("a"")",
        R"(")",
        R"('single')",
        R"(["list"])",
        R"( "spaced" )",
        R"(`${ran = true}`)",
        "</script><script>ran = true</script>",
    };
    listen_to({"pty:data:1"});
    run("var ran = false;");
    for (const std::string& payload : payloads) {
        const std::string expected = run("(() => { try { return JSON.stringify([JSON.parse(" + js_string_literal(payload) +
                                         ")]); } catch (e) { return 'refused'; } })()");
        run("seen = []; reported = [];");
        const Delivery delivery{1, 2, "pty:data:1", payload};
        deliver_from_host(std::span<const Delivery>(&delivery, 1));
        EXPECT_EQ(run("reported.length ? 'refused' : JSON.stringify(seen.map((s) => s[3]))"), expected) << payload;
    }
    EXPECT_EQ(run("ran"), "false");
}

// The host is told which handlers pace their stream, so that it can send their
// deliveries in larger scripts; only exactly `ownPace: true` counts, as in the page.
TEST_F(PageApi, ListenTellsTheHostWhenTheHandlerPacesItsStream) {
    connect_port();
    struct Case {
        const char* options;
        const char* args;
    };
    const std::vector<Case> cases{
        {"{ ownPace: true }", R"({"event":"pty:data:1","target":{"kind":"Any"},"handler":1,"ownPace":true})"},
        {"{ ownPace: 'yes' }", R"({"event":"pty:data:1","target":{"kind":"Any"},"handler":2})"},
        {"{}", R"({"event":"pty:data:1","target":{"kind":"Any"},"handler":3})"},
        {"undefined", R"({"event":"pty:data:1","target":{"kind":"Any"},"handler":4})"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        run(std::string("__QUELLORN__.listen('pty:data:1', () => {}, ") + cases[i].options + ");");
        EXPECT_EQ(run("posted[" + std::to_string(i) + "][3]"), cases[i].args) << cases[i].options;
    }
}

TEST_F(PageApi, AFailedListenDropsItsCallbackAndTheApiCannotBeReplaced) {
    connect_port();
    run("var failed = null; __QUELLORN__.listen('x', () => {}).catch((e) => { failed = e; });");
    run("reply(1, '0\"plugin:event|listen not allowed\"');");
    EXPECT_EQ(run("failed"), "plugin:event|listen not allowed");
    run("window.__QUELLORN__ = null;");
    EXPECT_EQ(run("typeof window.__QUELLORN__.invoke"), "function");
}

// The host asks __closeRequested whether the window may close; only a handler that
// answers exactly true keeps it open.
TEST_F(PageApi, TheCloseHandlerKeepsTheWindowOpenOnlyByAnsweringTrue) {
    run("var reportError = (e) => { reported.push(String(e)); }; var reported = [];");
    EXPECT_EQ(run("__QUELLORN__.__closeRequested()"), "false") << "no handler";
    struct Case {
        const char* handler;
        const char* answer;
    };
    for (const Case& c : {Case{"() => true", "true"}, Case{"() => 'yes'", "false"}, Case{"() => undefined", "false"},
                          Case{"() => { throw new Error('broken guard'); }", "false"}}) {
        run(std::string("var off = __QUELLORN__.onCloseRequested(") + c.handler + ");");
        EXPECT_EQ(run("__QUELLORN__.__closeRequested()"), c.answer) << c.handler;
        run("off();");
        EXPECT_EQ(run("__QUELLORN__.__closeRequested()"), "false") << "removed: " << c.handler;
    }
    EXPECT_EQ(run("reported.join()"), "Error: broken guard");

    // A newer handler replaces the older, whose removal then leaves the newer in place.
    run("var first = __QUELLORN__.onCloseRequested(() => false); __QUELLORN__.onCloseRequested(() => true); first();");
    EXPECT_EQ(run("__QUELLORN__.__closeRequested()"), "true");
    run("__QUELLORN__.__closeRequested = () => false;");
    EXPECT_EQ(run("__QUELLORN__.__closeRequested()"), "true") << "the page cannot replace the host's entry";
    EXPECT_EQ(run("__QUELLORN__.onCloseRequested(1)"), "exception: onCloseRequested needs a handler function");
}

// After each event script the host asks whether the next may follow at once. The page
// holds it back only once a frame it asked for is overdue, until that frame is drawn.
TEST_F(PageApi, TheNextEventScriptWaitsForAFrameOnlyWhenOneIsOverdue) {
    run(R"(
        var now = 0; var performance = { now: () => now };
        var frames = []; var requestAnimationFrame = (f) => frames.push(f);
        var document = { hidden: false };
        var timers = []; var setTimeout = (f, ms) => timers.push([f, ms]);
        var answers = [];
        var ask = (label) => {
            const held = __QUELLORN__.__afterDelivery();
            if (held === undefined) answers.push(label + ': at once');
            else held.then(() => answers.push(label + ': after the frame'));
        };
        var drawFrame = () => frames.splice(0).forEach((f) => f(now));
    )");
    struct Step {
        const char* script;
        const char* answers;  // all answers so far
    };
    const std::vector<Step> steps{
        {"ask('a');", "a: at once"},
        {"now = 20; ask('b');", "a: at once,b: at once"},
        {"now = 40; ask('c'); ask('d');", "a: at once,b: at once"},
        {"drawFrame();", "a: at once,b: at once,c: after the frame,d: after the frame"},
        {"answers.length = 0; now = 50; ask('e'); now = 100; ask('f');", "e: at once"},
        {"document.hidden = true; ask('g');", "e: at once,g: at once"},
        {"document.hidden = false; ask('h');", "e: at once,g: at once"},
        {"timers.splice(0).forEach(([f]) => f());", "e: at once,g: at once,f: after the frame,h: after the frame"},
    };
    for (const Step& step : steps) {
        run(step.script);
        EXPECT_EQ(run("answers.join()"), step.answers) << step.script;
    }
    EXPECT_EQ(run("frames.length"), "1") << "one frame asked for at a time";
}

// A script whose deliveries all went to streams their handlers pace themselves (a
// terminal's output) neither asks for a frame nor waits for one; a script with any other
// delivery still does, as does one whose listeners are gone.
TEST_F(PageApi, ScriptsThatOnlyFedOwnPacedStreamsNeverWaitForAFrame) {
    connect_port();
    run(R"(
        var now = 0; var performance = { now: () => now };
        var frames = []; var requestAnimationFrame = (f) => frames.push(f);
        var document = { hidden: false };
        var timers = []; var setTimeout = (f, ms) => timers.push([f, ms]);
        var seen = [];
        __QUELLORN__.listen('pty:data:1', (e) => seen.push(e.payload), { ownPace: true });
        __QUELLORN__.listen('search:hits', (e) => seen.push(e.payload));
        __QUELLORN__.listen('pty:data:2', (e) => seen.push(e.payload), { ownPace: 'yes' });
        reply(1, '11'); reply(2, '12'); reply(3, '13');
        var answers = [];
        var script = (label, deliveries) => {
            const held = deliver(deliveries.map(([handler, payload]) => [handler, 'e', 1, JSON.stringify(payload)]));
            if (held === undefined) answers.push(label + ': at once');
            else held.then(() => answers.push(label + ': after the frame'));
        };
    )");
    struct Step {
        const char* script;
        const char* answers;  // all answers so far
        const char* frames;   // frames asked for and not yet drawn
    };
    const std::vector<Step> steps{
        {"script('own', [[1, 'a'], [1, 'b']]);", "own: at once", "0"},
        {"now = 100; script('own again', [[1, 'c']]);", "own: at once,own again: at once", "0"},
        {"script('mixed', [[1, 'd'], [2, 7]]);", "own: at once,own again: at once,mixed: at once", "1"},
        {"now = 200; script('own late', [[1, 'e']]);", "own: at once,own again: at once,mixed: at once,own late: at once",
         "1"},
        {"script('other late', [[2, 7]]);", "own: at once,own again: at once,mixed: at once,own late: at once", "1"},
        {"script('only a truthy word', [[3, 'f']]);",
         "own: at once,own again: at once,mixed: at once,own late: at once", "1"},
        {"script('none listening', [[9, 'g']]);",
         "own: at once,own again: at once,mixed: at once,own late: at once", "1"},
    };
    for (const Step& step : steps) {
        run(step.script);
        EXPECT_EQ(run("answers.join()"), step.answers) << step.script;
        EXPECT_EQ(run("frames.length"), step.frames) << step.script;
    }
    run("drawFrame();");
    EXPECT_EQ(run("answers.slice(4).join()"),
              "other late: after the frame,only a truthy word: after the frame,none listening: after the frame");
    EXPECT_EQ(run("seen.join()"), "a,b,c,d,7,e,7,f") << "every delivery reached its handler";

    // A stream whose listener went away no longer counts as paced by it.
    run("answers.length = 0; drawFrame(); now = 300; script('first', [[2, 8]]);");
    run("var off; __QUELLORN__.listen('pty:data:4', () => {}, { ownPace: true }).then((f) => { off = f; }); "
        "reply(4, '14');");
    run("off(); now = 400; script('gone', [[4, 'y']]);");
    EXPECT_EQ(run("answers.join()"), "first: at once");
}

}  // namespace
}  // namespace quellorn::host
