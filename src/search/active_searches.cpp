/*
 * Keeps running searches by id and settles who owns a search's process and who reports its end,
 * when the task running it and a caller stopping it race. The process is moved out under its own
 * mutex, the phase leaves Queued in one atomic step, and a flag with a condition variable
 * announces the end. The registry's lock covers only work on the map and the closed flag; stopping
 * and waiting come after its release.
 */
#include "search/active_searches.hpp"

#include <vector>

namespace quellorn::search {

std::shared_ptr<SearchRun> SearchRun::for_rg(std::unique_ptr<util::ChildProcess> process) {
    std::shared_ptr<SearchRun> run(new SearchRun(Kind::Rg));
    run->process_ = std::move(process);
    return run;
}

std::shared_ptr<SearchRun> SearchRun::for_fallback() { return std::shared_ptr<SearchRun>(new SearchRun(Kind::Fallback)); }

std::unique_ptr<util::ChildProcess> SearchRun::take_process() {
    std::lock_guard lock(process_mutex_);
    return std::move(process_);
}

bool SearchRun::stop() {
    if (kind_ == Kind::Fallback) {
        cancelled_.store(true, std::memory_order_relaxed);
        return true;
    }
    // Taking the pointer out first lets one caller alone kill and wait; a second stop() finds null
    // and returns false.
    std::unique_ptr<util::ChildProcess> process = take_process();
    if (!process) return false;
    process->kill();
    (void)process->wait();
    return true;
}

bool SearchRun::begin() {
    // Both begin() and abandon_unstarted() swap from Queued, so at most one of them succeeds.
    Phase expected = Phase::Queued;
    return phase_.compare_exchange_strong(expected, Phase::Running);
}

bool SearchRun::abandon_unstarted() {
    Phase expected = Phase::Queued;
    if (!phase_.compare_exchange_strong(expected, Phase::Abandoned)) return false;
    finish();
    return true;
}

void SearchRun::finish() {
    {
        // Setting the flag under the mutex keeps a waiter from testing it, missing the notify and
        // sleeping on.
        std::lock_guard lock(finish_mutex_);
        finished_ = true;
    }
    finished_cv_.notify_all();
}

void SearchRun::wait_finished() {
    std::unique_lock lock(finish_mutex_);
    finished_cv_.wait(lock, [&] { return finished_; });
}

ActiveSearches::ActiveSearches(RgLookup lookup, WarningSink warn) : lookup_(std::move(lookup)), warn_(std::move(warn)) {}

std::shared_ptr<SearchRun> ActiveSearches::insert(const std::string& id, const std::shared_ptr<SearchRun>& run) {
    std::shared_ptr<SearchRun> replaced;
    bool closed;
    {
        std::lock_guard lock(mutex_);
        closed = closed_;
        // A new id gets a null slot here, so replaced stays null.
        auto& slot = runs_[id];
        replaced = std::exchange(slot, run);
    }
    if (closed) run->stop();
    if (!replaced) return nullptr;
    replaced->stop();
    // A replaced search that never began will not send its done event itself;
    // one that is running sends it within a line, an entry or a process exit.
    if (replaced->abandon_unstarted()) return replaced;
    // mutex_ must be free during this wait: fallback_search_job calls remove(), which locks it,
    // before finish().
    replaced->wait_finished();
    return nullptr;
}

std::shared_ptr<SearchRun> ActiveSearches::take(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto it = runs_.find(std::string(id));
    if (it == runs_.end()) return nullptr;
    auto run = std::move(it->second);
    runs_.erase(it);
    return run;
}

bool ActiveSearches::remove(std::string_view id, const SearchRun* run) {
    std::lock_guard lock(mutex_);
    auto it = runs_.find(std::string(id));
    if (it == runs_.end() || it->second.get() != run) return false;
    runs_.erase(it);
    return true;
}

void ActiveSearches::stop_all() {
    std::vector<std::shared_ptr<SearchRun>> running;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Moved out so that stop(), which may wait for a process to exit, runs without the lock.
        for (auto& [id, run] : runs_) running.push_back(std::move(run));
        runs_.clear();
    }
    for (const auto& run : running) run->stop();
}

std::size_t ActiveSearches::size() const {
    std::lock_guard lock(mutex_);
    return runs_.size();
}

}  // namespace quellorn::search
