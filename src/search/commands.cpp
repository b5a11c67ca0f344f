#include "search/commands.hpp"

#include <fcntl.h>

#include "search/fallback.hpp"
#include "search/rg_process.hpp"
#include "search/rg_reader.hpp"
#include "search/search_events.hpp"
#include "search/search_regex.hpp"

namespace quellorn::search {
namespace {

constexpr int kRgPipeBytes = 1 << 20;  // the most an unprivileged process may ask for by default

// Registers `run`; a search it replaced that had not begun is ended here.
void register_run(const SearchServices& services, const std::string& id, const std::shared_ptr<SearchRun>& run) {
    auto abandoned = services.searches->insert(id, run);
    if (!abandoned) return;
    emit_rg_done(*services.app, id, SearchDone{id, 0, 0, false, abandoned->kind() == SearchRun::Kind::Fallback});
}

// True when ripgrep was started and its reader is running.
bool start_rg(const std::filesystem::path& rg, const RgOpts& opts, const std::string& root,
              const SearchServices& services) {
    const WarningSink& warn = services.searches->warn();
    auto process = spawn_rg(rg, rg_arguments(opts, root));
    if (!process) {
        if (warn) warn("rg spawn failed", {{"error", process.error().text()}});
        return false;
    }
    util::UniqueFd output = (*process)->take_stdout();
    if (!output) {
        if (warn) warn("rg spawn failed", {{"error", "rg stdout pipe missing"}});
        return false;  // the process is killed and reaped as it goes
    }
    // rg writes each file's results as it finishes the file; while the reader
    // waits for a processor, a pipe of the default 64 KiB fills in a moment and
    // every search thread of rg stops at its output lock. A larger pipe lets rg
    // run on; where the system refuses, the default pipe still works.
    (void)::fcntl(output.get(), F_SETPIPE_SZ, kRgPipeBytes);
    auto run = SearchRun::for_rg(std::move(*process));
    register_run(services, opts.id(), run);
    rg_stdout_reader(services.runtime.workers(),
                     RgReaderInput{opts, root, std::move(output), services.app, services.searches, run});
    return true;
}

// The search root opened through the hive root's folder, as the sandbox placed
// it: the in-process search reaches every file from there. A root that cannot be
// opened (gone, or no longer reached without links) is searched as empty.
SearchTree open_search_tree(const fs::Place& place) {
    SearchTree tree;
    if (auto root = place.open(O_RDONLY | O_NONBLOCK)) tree.root = std::move(*root);
    tree.root_path = place.path();
    tree.hive_root = place.path().substr(0, place.path().size() - place.relative().size());
    while (tree.hive_root.size() > 1 && tree.hive_root.ends_with('/')) tree.hive_root.pop_back();
    return tree;
}

void start_fallback(const RgOpts& opts, const fs::Place& place, const SearchServices& services) {
    auto run = SearchRun::for_fallback();
    register_run(services, opts.id(), run);
    emit_rg_fallback(*services.app, opts.id());
    services.runtime.spawn_blocking(
        [opts, tree = open_search_tree(place), app = services.app, run, searches = services.searches] {
            fallback_search_job(opts, tree, app, run, searches);
        });
}

}  // namespace

std::expected<SearchStarted, SearchError> rg_search(const RgOpts& opts, const fs::HiveRoots& roots,
                                                    const SearchServices& services) {
    auto place = roots.locate(opts.root);
    if (!place) return std::unexpected(search_error_from_fs(place.error()));
    const std::string& root = place->path();
    if (auto rg = locate_rg_binary(services.searches->rg_lookup())) {
        if (opts.regex) {
            if (auto checked = check_pattern(opts.pattern); !checked)
                return std::unexpected(
                    pattern_refused(opts.pattern, checked.error(), rg_accepts_pattern(*rg, opts.pattern)));
        }
        if (start_rg(*rg, opts, root, services)) return SearchStarted{opts.id()};
    }
    start_fallback(opts, *place, services);
    return SearchStarted{opts.id()};
}

bool rg_cancel(const std::string& search_id, ActiveSearches& searches) {
    auto run = searches.take(search_id);
    return run && run->stop();
}

}  // namespace quellorn::search
