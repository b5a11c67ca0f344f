/*
 * Starts a text search in two stages: arguments and state are taken before the task is queued, and
 * the blocking pool then runs the search and answers.
 */
#include "app/commands/search_bodies.hpp"

#include "app/binding.hpp"
#include "fs/hive_roots.hpp"
#include "search/commands.hpp"

namespace quellorn::app::commands {

void start_text_search(runtime::CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), env.states);
    auto params = take<Arg<search::RgOpts, "opts">, State<fs::HiveRoots>, State<search::ActiveSearches>, App>(inv);
    if (!params) return;
    // The task owns inv and params by move but holds runtime by reference, so runtime must outlive
    // it.
    env.runtime.spawn_blocking([inv = std::move(inv), params = std::move(*params), &runtime = env.runtime]() mutable {
        auto& [opts, roots, searches, app] = params;
        inv.answer(search::rg_search(opts, *roots, search::SearchServices{searches, app, runtime}));
    });
}

}  // namespace quellorn::app::commands
