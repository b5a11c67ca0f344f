// A small HTTP/1.1 server on 127.0.0.1 that records every request it receives. It either
// answers each request with 200 or, to stand for a server that hangs, never answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quellorn::testing {

struct HttpRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class LoopbackServer {
public:
    enum class Behaviour { Answer, NeverAnswer };

    explicit LoopbackServer(Behaviour behaviour = Behaviour::Answer);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    // http://<key>@127.0.0.1:<port>/<project>
    std::string dsn(const std::string& key = "0123abcd", const std::string& project = "42") const;

    std::vector<HttpRequest> requests() const;
    // Waits until `count` requests have arrived; a generous bound only keeps a broken test
    // from hanging.
    std::vector<HttpRequest> wait_for(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(30)) const;

private:
    void serve();
    void handle(int connection);

    Behaviour behaviour_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::vector<int> held_open_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<HttpRequest> requests_;

    std::thread thread_;
};

// A port on 127.0.0.1 where connections are refused: bound, never listened on, kept for
// the life of the object so nothing else takes it.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    std::uint16_t port() const { return port_; }
    std::string dsn() const;

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace quellorn::testing
