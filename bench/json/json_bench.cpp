// Reader speed against nlohmann-json on the same ~10 MB document, in the same
// run, and the compact writer's throughput. Prints nlohmann's time divided by
// ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

// Records like the ones the program moves around: objects of short keys,
// texts (some with escapes and non-ASCII), integers, floats and nested lists.
std::string make_document(std::size_t target_bytes) {
    // The fixed seed gives the same random sequence on each run, so results from one build can be
    // compared between runs.
    std::mt19937_64 random(42);
    // Gives an index from 0 to n - 1. n must be at least 1, since 0 would wrap round to the
    // largest size_t.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    // These texts are pasted between quotes without escaping, so each must already be valid inside
    // a JSON string. The doubled backslashes put real JSON escapes into the document, while the \x
    // bytes are raw UTF-8, so a parser meets both forms. The list has ten entries, matching
    // pick(10) below.
    static constexpr const char* kWords[] = {"src",
                                             "main.rs",
                                             "Fix login flow",
                                             "caf\\u00e9",
                                             "line\\nbreak",
                                             "tab\\tstop",
                                             "\xc3\xa9t\xc3\xa9",
                                             "quote \\\"q\\\"",
                                             "a/b/c.txt",
                                             "workdir"};
    std::string doc = "[";
    // The size is checked before a record is added, so the text ends slightly above the target and
    // never in the middle of a record.
    for (std::size_t i = 0; doc.size() < target_bytes; ++i) {
        if (i > 0) doc += ',';
        doc += "{\"id\":\"task_" + std::to_string(i) + "\",\"title\":\"" + kWords[pick(10)] + " " + kWords[pick(10)] +
               "\",\"position\":" + quellorn::json::format_f64(real(random)) +
               ",\"count\":" + std::to_string(pick(100000)) + ",\"delta\":-" + std::to_string(pick(1000)) +
               ",\"done\":" + (pick(2) ? "true" : "false") + ",\"parent\":null,\"tags\":[";
        // n is drawn once and lies between 0 and 3, so empty tag lists occur too.
        for (std::size_t t = 0, n = pick(4); t < n; ++t)
            doc += std::string(t ? "," : "") + "\"" + kWords[pick(10)] + "\"";
        doc +=
            "],\"criteria\":[{\"text\":\"builds\",\"done\":false},{\"text\":\"tests pass\",\"done\":true}],"
            "\"layout\":{\"version\":1,\"root\":{\"kind\":\"split\",\"ratio\":0.5,\"children\":[{\"pane\":1},{\"pane\":"
            "2}]}}}";
    }
    doc += "]";
    return doc;
}

// Built on first use and then shared, so all benchmarks work on identical bytes. main asks for its
// size before running them, which keeps the generation out of the timings.
const std::string& document() {
    static const std::string doc = make_document(10 << 20);
    return doc;
}

// Filled by RatioReporter while the benchmarks run and read by print_ratio afterwards. The keys
// are full benchmark names, including the suffix that MinTime adds.
std::map<std::string, double> g_seconds_per_iteration;

void BM_ParseQuellorn(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        auto v = quellorn::json::parse(doc);
        if (!v) state.SkipWithError(v.error().to_string().c_str());
        // Makes the parsed value count as used, so the compiler cannot drop the parse.
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseQuellorn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParseNlohmann(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        auto v = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteCompact(benchmark::State& state) {
    // Parsing happens once, ahead of the timed loop, so the loop measures writing alone.
    const auto value = *quellorn::json::parse(document());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = quellorn::json::to_string(value);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DumpNlohmann(benchmark::State& state) {
    const auto value = nlohmann::json::parse(document());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = value.dump();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DumpNlohmann)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Aggregate rows such as means are skipped, because their figures are not single runs. The
    // accumulated time covers all iterations and is divided by their number. The base class still
    // prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                g_seconds_per_iteration[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
        ConsoleReporter::ReportRuns(runs);
    }
};

// Prints nothing if either name is missing, as happens when a command-line filter leaves one
// benchmark out. With 0.08 s for theirs and 0.02 s for ours the line shows 4.00.
void print_ratio(const char* what, const std::string& theirs, const std::string& ours) {
    auto t = g_seconds_per_iteration.find(theirs), o = g_seconds_per_iteration.find(ours);
    if (t == g_seconds_per_iteration.end() || o == g_seconds_per_iteration.end()) return;
    std::printf("%s: nlohmann-json / quellorn = %.2f\n", what, t->second / o->second);
}

}  // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process: otherwise whichever benchmark runs first
    // pays for faulting in fresh pages on every iteration (glibc's thresholds
    // adapt as it goes), and the order of the benchmarks decides the ratio.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // 1 << 30 is 1 GiB, far more than the document's roughly 10 MB, so freed memory at the top of
    // the heap stays with the process between iterations.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    std::printf("document: %.1f MB\n", static_cast<double>(document().size()) / (1 << 20));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registrations exactly: MinTime(2.0) appends "/min_time:2.000".
    // Changing that time without changing these strings makes the ratio lines disappear without an
    // error.
    print_ratio("parse", "BM_ParseNlohmann/min_time:2.000", "BM_ParseQuellorn/min_time:2.000");
    print_ratio("write", "BM_DumpNlohmann/min_time:2.000", "BM_WriteCompact/min_time:2.000");
    benchmark::Shutdown();
    return 0;
}
