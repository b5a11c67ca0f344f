/*
 * Starts programs in new ptys and finds them again by id for input, resizing, acknowledgements and
 * kills. A spawn opens the pty, starts the child, builds the session with its input and output
 * channel, enters it in the shared map and only then starts three detached threads. Output goes
 * from the reader through the channel to the flusher; the exit watcher waits for the child, lets
 * its exit follow the output, and takes the session out of the map. The threads hold shared
 * pointers and not the pool itself, so they may outlive it.
 */
#include "pty/pty_pool.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>

#include "json/writer.hpp"
#include "pty/event_flag.hpp"
#include "pty/output_channel.hpp"
#include "pty/pseudo_terminal.hpp"
#include "pty/pty_input.hpp"
#include "pty/pty_reader.hpp"
#include "pty/pty_session.hpp"
#include "pty/session_map.hpp"

extern char** environ;

namespace quellorn::pty {

namespace {

// The pool's end waits this long for sessions to go after their kill.
constexpr std::chrono::milliseconds kShutdownWait = kKillGrace + std::chrono::milliseconds(3000);
// How long an ended session stays in the pool at most while its exit is on its way.
constexpr std::chrono::milliseconds kExitDeliveryWait{1000};

std::string new_session_id() {
    uuid_t raw;
    uuid_generate_random(raw);
    // 36 characters of UUID text and the closing null.
    char text[37];
    uuid_unparse_lower(raw, text);
    return text;
}

// Duplicates share the file status flags, so the copy is non-blocking like the master;
// close-on-exec belongs to each descriptor and has to be asked for again.
std::expected<util::UniqueFd, std::string> duplicate(int fd) {
    util::UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return std::unexpected(std::string(std::strerror(errno)));
    return copy;
}

// Thread names are limited to 15 bytes: a 4-letter role and the id's first 8 characters.
void name_thread(const char* role, const std::string& id) {
    const std::string name = std::string(role) + "-" + id.substr(0, 8);
    ::pthread_setname_np(::pthread_self(), name.c_str());
}

// Counts a session thread for the pool's end, from before it starts until it ends.
class ThreadTicket {
public:
    explicit ThreadTicket(std::shared_ptr<SessionMap> map) : map_(std::move(map)) { map_->thread_started(); }
    ~ThreadTicket() {
        // A moved-from ticket holds no map, so a closure moved into its thread counts down once,
        // not once per move.
        if (map_) map_->thread_ended();
    }
    ThreadTicket(ThreadTicket&& other) noexcept = default;
    ThreadTicket& operator=(ThreadTicket&&) = delete;

private:
    std::shared_ptr<SessionMap> map_;
};

template <class Body>
void start_thread(const char* failure_context, Body&& body) {
    try {
        std::thread(std::forward<Body>(body)).detach();
    } catch (const std::system_error& e) {
        throw std::runtime_error(std::string(failure_context) + ": " + e.what());
    }
}

}  // namespace

void write_json(std::string& out, const PtyPoolStats& stats) {
    out += "{\"count\":";
    json::write_u64(out, stats.count);
    out += ",\"limit\":";
    json::write_u64(out, stats.limit);
    out += ",\"per_hive\":{";
    // A comma goes before each hive but the first, so two hives give {"a":1,"b":2} and none gives
    // {}.
    bool first = true;
    for (const auto& [hive, count] : stats.per_hive) {
        if (!first) out += ',';
        first = false;
        json::escape_text(out, hive);
        out += ':';
        json::write_u64(out, count);
    }
    out += "}}";
}

PtyPool::PtyPool(std::shared_ptr<PtyEventSink> sink, std::uint64_t limit)
    : sink_(std::move(sink)), limit_(limit), sessions_(std::make_shared<SessionMap>()) {}

// The kill requests go first, because the exit watchers wait for their children and could
// otherwise use up the whole wait.
PtyPool::~PtyPool() {
    (void)kill_all();
    // Threads that outlive the wait hold the map and the sink themselves.
    (void)sessions_->wait_for_threads(kShutdownWait);
}

std::expected<std::string, errors::PtyError> PtyPool::spawn(const SpawnOpts& opts) {
    using errors::PtyError;
    // Counting and inserting under one lock keeps concurrent spawns within the limit.
    std::lock_guard spawning(spawn_mutex_);
    // A session counts until its exit watcher removes it, so with a limit of 2 a third spawn is
    // refused even while one of the two is being killed.
    if (sessions_->count() >= limit_) return std::unexpected(PtyError::limit_exceeded(limit_));

    auto master = open_pty_master(opts.rows, opts.cols);
    if (!master) {
        if (master.error().unavailable) return std::unexpected(PtyError::conpty_unavailable());
        return std::unexpected(PtyError::spawn_failed(master.error().text));
    }
    PtyCommand command{opts.cmd, opts.args, opts.cwd, merged_environment(environ, opts.env)};
    auto child = spawn_in_pty(master->get(), command);
    if (!child) return std::unexpected(PtyError::spawn_failed(child.error()));

    std::string id = new_session_id();
    auto ended = std::make_shared<EventFlag>();
    // Taken before the master moves into the session: input and reader each own a descriptor, so
    // neither depends on when the session closes its own.
    auto writer = duplicate(master->get());
    auto reader = duplicate(master->get());
    std::shared_ptr<PtyInput> input;
    if (writer) input = std::make_shared<PtyInput>(std::move(*writer), ended, id, sink_);
    // Every session is bounded: by the page's acknowledgements, or without them
    // by what is still on its way to the page.
    auto credit = std::make_shared<FlowCredit>(opts.flow_control ? FlowCredit::Pacing::Page
                                                                 : FlowCredit::Pacing::Delivery);
    auto session = std::make_shared<PtySession>(id, opts.hive_id, std::move(*master), std::move(*child), input, ended,
                                                credit);
    auto channel = std::make_shared<OutputChannel>(id, sink_, credit);
    // Checked only now that the session owns the child, so one abort() serves all four failures;
    // nothing is in the map and no session thread runs yet.
    if (!writer || !reader || !ended->valid() || !channel->valid()) {
        const std::string text = !writer           ? writer.error()
                                 : !reader         ? reader.error()
                                 : !ended->valid() ? std::strerror(ended->creation_error())
                                                   : std::strerror(channel->child_exit_flag().creation_error());
        session->abort();
        return std::unexpected(PtyError::io(text));
    }

    // Must come before the exit watcher starts: a child that ends at once could otherwise be
    // removed before it was inserted, and its entry would count against the limit for good.
    sessions_->insert(session);
    auto reader_fd = std::make_shared<util::UniqueFd>(std::move(*reader));
    const char* stage = "spawn pty flusher thread";
    try {
        start_thread(stage, [channel, ticket = ThreadTicket(sessions_), id] {
            name_thread("ptyF", id);
            channel->run_flusher();
        });
        stage = "spawn pty reader thread";
        start_thread(stage, [channel, reader_fd, ended, credit, ticket = ThreadTicket(sessions_), id] {
            name_thread("ptyR", id);
            run_reader(reader_fd->get(), *ended, *channel, credit.get());
        });
        stage = "spawn pty exit watcher thread";
        start_thread(stage, [session, channel, map = sessions_, ticket = ThreadTicket(sessions_)] {
            name_thread("ptyX", session->id());
            // The channel sends the exit once the reader has taken what the child left.
            channel->child_exited(session->wait_for_exit());
            session->finish();
            // The reader takes what the child left without waiting for the page, so
            // this is short; the bound only keeps a stuck sink from pinning the session.
            (void)channel->wait_until_exit_sent(kExitDeliveryWait);
            // Removed before the end is raised, so whoever sees the flag no longer finds the id.
            map->remove(session->id());
            // Ends the reader and a waiting input helper even when a process the child left behind
            // still holds the terminal; without it both could poll forever.
            session->ended()->raise();
        });
    } catch (const std::exception& e) {
        // The threads that did start end by themselves once the session's end is raised.
        sessions_->remove(id);
        // The reader is what closes the channel at its end; when it never started, the close()
        // below has to do it for the flusher.
        session->abort();
        channel->close();
        return std::unexpected(PtyError::spawn_failed(e.what()));
    }
    return id;
}

std::expected<void, errors::PtyError> PtyPool::write(std::string_view id, std::string_view bytes) {
    // The id stops being found once the exit watcher has removed the session, so input sent after
    // that is answered with not_found.
    auto session = sessions_->find(id);
    if (!session) return std::unexpected(errors::PtyError::not_found(std::string(id)));
    if (auto written = session->write(bytes); !written) return std::unexpected(errors::PtyError::io(written.error()));
    return {};
}

std::expected<void, errors::PtyError> PtyPool::resize(std::string_view id, std::uint16_t cols, std::uint16_t rows) {
    auto session = sessions_->find(id);
    if (!session) return std::unexpected(errors::PtyError::not_found(std::string(id)));
    // The session takes rows first: resize(id, 80, 24) becomes session->resize(24, 80).
    if (auto resized = session->resize(rows, cols); !resized) return std::unexpected(errors::PtyError::io(resized.error()));
    return {};
}

std::expected<void, errors::PtyError> PtyPool::acknowledge(std::string_view id, std::uint64_t units) {
    auto session = sessions_->find(id);
    if (!session) return std::unexpected(errors::PtyError::not_found(std::string(id)));
    session->acknowledge(units);
    return {};
}

std::expected<std::optional<ForegroundProgram>, errors::PtyError> PtyPool::foreground(std::string_view id) {
    auto session = sessions_->find(id);
    if (!session) return std::unexpected(errors::PtyError::not_found(std::string(id)));
    return session->foreground();
}

std::expected<void, errors::PtyError> PtyPool::kill(std::string_view id) {
    auto session = sessions_->find(id);
    if (!session) return std::unexpected(errors::PtyError::not_found(std::string(id)));
    // Only asks: the session stays in the map, and counted, until its exit watcher has seen the
    // child end.
    session->request_kill();
    return {};
}

std::uint64_t PtyPool::kill_hive(std::string_view hive_id) {
    // Collects the ids first and kills by lookup, so a session that left the map in between is not
    // counted.
    std::vector<std::string> ids;
    for (const auto& session : sessions_->all())
        if (session->hive_id() == hive_id) ids.push_back(session->id());
    std::uint64_t killed = 0;
    for (const auto& id : ids)
        if (kill(id)) ++killed;
    return killed;
}

std::uint64_t PtyPool::kill_all() {
    std::uint64_t killed = 0;
    for (const auto& session : sessions_->all()) {
        session->request_kill();
        ++killed;
    }
    return killed;
}

std::uint64_t PtyPool::count() const { return sessions_->count(); }

std::vector<std::pair<std::string, std::uint64_t>> PtyPool::per_hive_counts() const {
    // The ordered map sorts the answer by hive id: sessions in b, a, b give a with 1, then b with
    // 2.
    std::map<std::string, std::uint64_t> counts;
    for (const auto& session : sessions_->all()) ++counts[session->hive_id()];
    return {counts.begin(), counts.end()};
}

PtyPoolStats PtyPool::stats() const {
    PtyPoolStats stats;
    stats.count = count();
    stats.per_hive = per_hive_counts();
    stats.limit = limit_;
    return stats;
}

std::expected<std::string, errors::PtyError> spawn_pty_in_hive_root(PtyPool& pool, const HiveRootResolver& resolve,
                                                                   SpawnOpts opts) {
    // A missing resolver is treated like a folder that cannot be resolved, and no child is
    // started.
    std::optional<std::filesystem::path> folder = resolve ? resolve(opts.cwd) : std::nullopt;
    if (!folder) return std::unexpected(errors::PtyError::cwd_outside_hive_root());
    opts.cwd = folder->string();
    return pool.spawn(opts);
}

}  // namespace quellorn::pty
