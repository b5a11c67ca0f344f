// memory_bench [notes=10000] [calls=2000]
// Figures, each beside its reference measured in the same run:
//  - a "hub_status" tool call through the memory command's body (registry, client,
//    JSON-RPC over the pipes) against the same request line written straight to a
//    second server's pipes and its answer line read back by hand (median and p99);
//  - "search_memories" over the generated notes against ripgrep counting the same
//    word in the same folder (median and p99);
//  - the server's resident memory with the notes loaded against a bare node process.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "util/child_process.hpp"
#include "memory/line_reader.hpp"
#include "memory/memory_commands.hpp"
#include "support/temp_files.hpp"

namespace {

using namespace quellorn;
using Clock = std::chrono::steady_clock;

// Walks the colon-separated entries and answers the first executable match, or an empty string
// when there is none. For "/a:/b" it tries /a, then /b, and stops once start has moved past the
// end of the text. An empty entry is skipped, because there end equals start.
std::string find_on_path(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

struct Figures {
    double median = 0, p99 = 0;
};
// Takes its samples by value, so the caller's order survives the sort, and needs at least one of
// them. Both figures are picked by index without interpolation: 2000 samples give entries 1000 and
// 1980, while 60 samples give 30 and 59, so there the p99 is simply the slowest run.
Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}
double since_ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Reads the resident size from the kernel's status text, where the value follows the label in kB.
// std::stol skips the blanks before the number and stops at the unit. A process that is gone, or a
// status without that line, gives -1.
long rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

const char* const kWords[] = {"cache", "token", "deploy", "queue", "schema", "index", "render", "socket", "retry",
                              "budget", "worker", "review", "branch", "commit", "search", "memory", "agent", "plan",
                              "hive", "pane", "layout", "signal", "stream", "buffer", "parser", "backoff", "keyring"};

void write_notes(const std::string& folder, int count) {
    // The fixed seed makes repeated runs with the same count and standard library search the same
    // text.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> word(0, std::size(kWords) - 1);
    for (int i = 0; i < count; ++i) {
        std::string body;
        // Every twelfth word closes a line, so the 120 words become ten lines of twelve.
        for (int w = 0; w < 120; ++w) body += std::string(kWords[word(random)]) + (w % 12 == 11 ? ".\n" : " ");
        // The remainder keeps each link inside the generated set: with 10000 notes, note 1 points
        // to note-8 and note 1429 wraps round to note-4.
        body += "See [[note-" + std::to_string((i * 7 + 1) % count) + "]] #" + kWords[word(random)] + "\n";
        testing::write_file(folder + "/note-" + std::to_string(i) + ".md",
                            "---\ndescription: Note " + std::to_string(i) + " about " + kWords[word(random)] +
                                "\ntype: project\n---\n" + body);
    }
}

// A server spoken to by hand: one request line written, one answer line read.
class BarePipes {
public:
    BarePipes(const std::string& node, const std::string& script, const std::string& root) {
        child_ = std::move(*util::ChildProcess::spawn({node, {script, "--stdio", "--root", root}, root, {}}));
        in_ = child_->take_stdin();
        // The reader can only be built once the child has a stdout to hand over, which is why the
        // member is optional.
        reader_.emplace(child_->take_stdout(), stop_);
        // The handshake's answer is read and dropped here. Left in the pipe, it would be taken for
        // the answer to the first measured call, and every later answer would be one behind.
        round_trip(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"clientInfo":{"name":"bench","version":"1"},"protocolVersion":"2024-11-05"}})");
    }
    // Keeps requests and answers paired purely by order, since no id is compared: one line goes
    // out, and the next line in is its answer. An empty result means the stream gave no further
    // line, which main treats as a failed call.
    std::string round_trip(const std::string& line) {
        const std::string text = line + "\n";
        // A pipe may accept only part of the text, so the loop carries on from where the last
        // write stopped.
        for (std::size_t done = 0; done < text.size();) done += static_cast<std::size_t>(::write(in_.get(), text.data() + done, text.size() - done));
        return reader_->next().value_or("");
    }
    pid_t pid() const { return child_->pid(); }

private:
    std::unique_ptr<util::ChildProcess> child_;
    util::UniqueFd in_;
    // Declared before reader_, which is built with it, so it is also destroyed after it.
    memory::StopSignal stop_;
    std::optional<memory::LineReader> reader_;
};

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    const int notes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string node = find_on_path("node");
    const std::string rg = find_on_path("rg");
    if (node.empty()) {
        std::fprintf(stderr, "memory_bench: node not found on PATH\n");
        return 1;
    }
    testing::TempDir hive("memory-bench");
    const std::string folder = hive / ".quellorn/memories";
    std::printf("writing %d notes...\n", notes);
    // The notes must be on disk before either server starts, so that both begin with the same
    // folder.
    write_notes(folder, notes);

    memory::SupervisorRegistry registry;
    memory::StartEnvironment environment;
    // Accepts the root it is given unchanged, which lets the temporary folder serve without having
    // been registered.
    environment.registered_root = [](std::string_view root) { return std::expected<std::string, std::string>(std::string(root)); };
    // Hands back the node found above, so both servers run on the same binary.
    environment.find_node = [&] { return std::optional<std::string>(node); };
    environment.resources_dir = std::filesystem::path(QUELLORN_MEMORY_SERVER_SCRIPT).parent_path();
    environment.default_script = QUELLORN_MEMORY_SERVER_SCRIPT;
    environment.emit = [](std::string_view, std::string) {};
    auto started_at = Clock::now();
    if (auto started = memory::start_memory_server(registry, {hive.path(), {}, {}, {}, {}}, environment); !started) {
        std::fprintf(stderr, "memory_bench: %s\n", started.error().c_str());
        return 1;
    }
    std::printf("server started with %d notes in %.0f ms\n", notes, since_ms(started_at));
    BarePipes bare(node, QUELLORN_MEMORY_SERVER_SCRIPT, hive.path());

    // Tool calls, alternating between the two roads so that load hits both alike.
    const std::string bare_line = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"arguments":{},"name":"hub_status"}})";
    std::vector<double> through, straight;
    for (int i = 0; i < calls; ++i) {
        auto t = Clock::now();
        auto answer = memory::call_memory_tool(registry, hive.path(), "hub_status", json::Object{});
        through.push_back(since_ms(t));
        if (!answer || !answer->ok) return std::fprintf(stderr, "memory_bench: call failed\n"), 1;
        t = Clock::now();
        if (bare.round_trip(bare_line).empty()) return std::fprintf(stderr, "memory_bench: bare call failed\n"), 1;
        straight.push_back(since_ms(t));
    }
    // Both sets hold one sample per round, so the ratios printed below compare equal counts; above
    // 1 means the command's road is the slower one.
    const auto a = figures(through), b = figures(straight);
    std::printf("hub_status call   command: median %.3f ms, p99 %.3f ms | bare pipes: median %.3f ms, p99 %.3f ms | ratio median %.2f, p99 %.2f\n",
                a.median, a.p99, b.median, b.p99, a.median / b.median, a.p99 / b.p99);

    // Search against ripgrep over the same folder.
    std::vector<double> search, grep;
    // The 27 words are taken in turn, so 200 searches go round the list seven times and then
    // repeat its first eleven words.
    for (int i = 0; i < 200; ++i) {
        const std::string word = kWords[i % std::size(kWords)];
        json::Value input = json::Object{};
        input.set("query", word);
        input.set("limit", 20);
        auto t = Clock::now();
        auto answer = memory::call_memory_tool(registry, hive.path(), "search_memories", std::move(input));
        search.push_back(since_ms(t));
        if (!answer || !answer->ok) return std::fprintf(stderr, "memory_bench: search failed\n"), 1;
        // Only the first 60 searches are paired with ripgrep, a little over two rounds of the
        // words. Without rg the list stays empty and the report below leaves the comparison out.
        if (!rg.empty() && i < 60) {
            auto child = util::ChildProcess::spawn({rg, {"-c", "-i", "-w", word, folder}, hive.path(), {}});
            // The clock is restarted after the spawn call has returned, so this figure runs from
            // there until rg has been waited for.
            t = Clock::now();
            memory::StopSignal stop;
            memory::LineReader out((*child)->take_stdout(), stop);
            // The output is drained before the wait: rg prints a line for each matching file, and
            // with thousands of notes it could block on a full pipe and never exit.
            while (out.next()) {
            }
            (void)(*child)->wait();
            grep.push_back(since_ms(t));
        }
    }
    const auto s = figures(search);
    if (!grep.empty()) {
        const auto g = figures(grep);
        std::printf("search %d notes   search_memories: median %.2f ms, p99 %.2f ms | rg -c -w: median %.2f ms, p99 %.2f ms | ratio median %.2f\n",
                    notes, s.median, s.p99, g.median, g.p99, s.median / g.median);
    } else {
        std::printf("search %d notes   search_memories: median %.2f ms, p99 %.2f ms (rg not found)\n", notes, s.median, s.p99);
    }

    // Memory: the server with the notes against a bare node that only waits.
    auto idle = util::ChildProcess::spawn({node, {"-e", "setInterval(() => {}, 1000)"}, hive.path(), {}});
    // Gives the idle node time to finish starting, so that its resident size is not read halfway
    // through.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t server_pid = *registry.get(hive.path())->server_pid();
    // The server is measured after all the calls and searches, so its figure includes whatever
    // memory they left it holding. Both values are in KiB, and the division by 1024 below turns
    // them into MiB.
    const long server = rss_kib(server_pid), baseline = rss_kib((*idle)->pid());
    std::printf("resident memory   server with %d notes: %.1f MiB | bare node: %.1f MiB | ratio %.2f\n", notes,
                server / 1024.0, baseline / 1024.0, static_cast<double>(server) / baseline);
    return 0;
}
