/*
 * Sends envelopes over HTTP from one background thread, so callers of enqueue() never wait for the
 * network. enqueue() puts an item on a bounded queue; run() takes items one at a time, passes them
 * to send() and reports the outcome through the item's completion. The mutex guards the queue, the
 * sending flag and the closing state, and it is not held during a transfer or a completion.
 * close() sets a deadline that both run() and send() watch, then joins the thread, after which the
 * curl handles can be freed.
 */
#include "platform/error_reporting/transport.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace quellorn::platform::error_reporting {

struct Transport::CurlHandles {
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool global_ready = false;

    // The global cleanup must come last, after the other libcurl objects are gone, and only if the
    // global set-up succeeded.
    ~CurlHandles() {
        if (headers) curl_slist_free_all(headers);
        if (multi) curl_multi_cleanup(multi);
        if (global_ready) curl_global_cleanup();
    }
};

namespace {

// Returning the full size tells libcurl the data was consumed; a smaller number would fail the
// transfer. Without a callback libcurl would write the response to stdout.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

std::expected<std::unique_ptr<Transport>, std::string> Transport::start(TransportSettings settings) {
    std::unique_ptr<Transport> transport(new Transport(std::move(settings)));
    auto& curl = *transport->curl_;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::unexpected(std::string("libcurl set-up failed"));
    curl.global_ready = true;
    curl.multi = curl_multi_init();
    if (!curl.multi) return std::unexpected(std::string("libcurl set-up failed"));
    for (const std::string& header : {std::string("Content-Type: application/x-sentry-envelope"),
                                      "X-Sentry-Auth: " + transport->settings_.auth_header,
                                      // The server answers at once; waiting for "100 Continue" only adds a round trip.
                                      std::string("Expect:")}) {
        // On failure curl_slist_append returns null and leaves the old list intact, so
        // curl.headers is replaced only after the check and the destructor can still free it.
        curl_slist* grown = curl_slist_append(curl.headers, header.c_str());
        if (!grown) return std::unexpected(std::string("out of memory"));
        curl.headers = grown;
    }
    try {
        // Started last, because run() uses the handles and headers prepared above. The raw pointer
        // stays valid when the unique_ptr is moved to the caller, and the destructor joins the
        // thread before the object goes away.
        transport->thread_ = std::thread([t = transport.get()] { t->run(); });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string("cannot start the report thread: ") + error.what());
    }
    return transport;
}

Transport::Transport(TransportSettings settings)
    : settings_(std::move(settings)), curl_(std::make_unique<CurlHandles>()) {}

Transport::~Transport() { close(std::chrono::milliseconds(0)); }

// On refusal `done` is not called; the false result is the only notice. The item being sent has
// already left the queue, so with max_queued at 2 one can be in flight while two wait.
bool Transport::enqueue(std::string envelope, Completion done) {
    {
        std::lock_guard lock(mutex_);
        if (closing_ || queue_.size() >= settings_.max_queued) return false;
        queue_.push_back(Item{std::move(envelope), std::move(done)});
    }
    work_ready_.notify_one();
    return true;
}

// An empty queue is not enough, since the last item leaves it before it is sent. run() clears
// sending_ only after the completion returns, so a completion that calls flush() would wait for
// itself until the time-out.
bool Transport::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return queue_.empty() && !sending_; });
}

void Transport::close(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_);
        // Only the first call sets the deadline; a later one, such as the destructor's with 0 ms,
        // cannot shorten or extend it.
        if (!closing_) {
            closing_ = true;
            deadline_ = std::chrono::steady_clock::now() + timeout;
        }
    }
    // The thread may be waiting for work or inside curl_multi_poll, so both waits are woken. If
    // start() failed early, multi can be null and there is no thread to join.
    work_ready_.notify_all();
    if (curl_->multi) curl_multi_wakeup(curl_->multi);
    if (thread_.joinable()) thread_.join();
}

// Empty means no shutdown is under way, zero that the deadline has passed. The caller must hold
// mutex_.
std::optional<std::chrono::milliseconds> Transport::time_left_locked() const {
    if (!closing_) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

void Transport::run() {
    ::pthread_setname_np(::pthread_self(), "quellorn-report");
    for (;;) {
        Item item;
        std::deque<Item> abandoned;
        {
            std::unique_lock lock(mutex_);
            work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            const auto left = time_left_locked();
            // Closing does not drop the queue at once: items go on being sent until the deadline.
            // With close(2000 ms) and sends of 900 ms each, the third starts with about 200 ms
            // left and is cut off by send().
            if (left && (queue_.empty() || left->count() == 0)) {
                abandoned.swap(queue_);
                // Completions run without the lock, so one that calls enqueue() does not deadlock;
                // it is refused because closing_ is set.
                lock.unlock();
                for (Item& dropped : abandoned)
                    if (dropped.done) dropped.done(false);
                lock.lock();
                idle_.notify_all();
                return;
            }
            item = std::move(queue_.front());
            queue_.pop_front();
            sending_ = true;
        }
        const bool answered = send(item.envelope);
        if (item.done) item.done(answered);
        {
            std::lock_guard lock(mutex_);
            sending_ = false;
        }
        idle_.notify_all();
    }
}

// Returns true when the transfer completed, whatever the HTTP status: a 500 response counts as
// answered too. The multi handle outlives the call, so its connections can be reused for the next
// envelope.
bool Transport::send(const std::string& envelope) {
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    curl_easy_setopt(easy, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which is needed in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, curl_->headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    // libcurl keeps this pointer without copying, so the envelope must live until the transfer
    // ends. The explicit size avoids a strlen, which would stop at a zero byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard_body);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.request_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
    // Certificate checks stay on whatever the environment says; proxies come from the usual
    // variables, which libcurl reads by itself.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    bool answered = false;
    if (curl_multi_add_handle(curl_->multi, easy) == CURLM_OK) {
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(curl_->multi, &running) != CURLM_OK) break;
            if (running == 0) break;
            int wait_ms = 1000;
            {
                std::lock_guard lock(mutex_);
                // Recomputed on every round, so a close() during the transfer takes effect after
                // the wake-up. With 200 ms left the wait shrinks from 1000 to 200.
                if (const auto left = time_left_locked()) {
                    if (left->count() == 0) break;  // shutdown time-out: abandon this send
                    wait_ms = static_cast<int>(std::min<long long>(wait_ms, left->count()));
                }
            }
            // close() interrupts this wait through curl_multi_wakeup.
            curl_multi_poll(curl_->multi, nullptr, 0, wait_ms, nullptr);
        }
        int pending = 0;
        // After an early break there is no DONE message for this handle, and `answered` stays
        // false.
        while (CURLMsg* message = curl_multi_info_read(curl_->multi, &pending)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                answered = message->data.result == CURLE_OK;
        }
        // The easy handle has to leave the multi handle before it is cleaned up.
        curl_multi_remove_handle(curl_->multi, easy);
    }
    curl_easy_cleanup(easy);
    return answered;
}

}  // namespace quellorn::platform::error_reporting
