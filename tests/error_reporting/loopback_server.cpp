#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quellorn::testing {
namespace {

std::uint16_t bind_loopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind failed");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

LoopbackServer::LoopbackServer(Behaviour behaviour) : behaviour_(behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bind_loopback(listener_);
    ::listen(listener_, 16);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    char stop = 'x';
    (void)::write(wake_[1], &stop, 1);
    thread_.join();
    for (int fd : held_open_) ::close(fd);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string LoopbackServer::dsn(const std::string& key, const std::string& project) const {
    return "http://" + key + "@127.0.0.1:" + std::to_string(port_) + "/" + project;
}

std::vector<HttpRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<HttpRequest> LoopbackServer::wait_for(std::size_t count, std::chrono::seconds bound) const {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
    return requests_;
}

void LoopbackServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) handle(connection);
        }
    }
}

// One request per connection; the reply closes it.
void LoopbackServer::handle(int connection) {
    std::string data;
    std::size_t header_end = std::string::npos;
    std::size_t body_length = 0;
    for (;;) {
        if (header_end != std::string::npos && data.size() >= header_end + 4 + body_length) break;
        pollfd fds[2] = {{connection, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, 10'000) <= 0 || fds[1].revents) break;
        char buffer[8192];
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = lower(data.substr(0, header_end));
            if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
                body_length = std::stoul(head.substr(at + 17));
        }
    }
    if (header_end == std::string::npos) {
        ::close(connection);
        return;
    }

    HttpRequest request;
    std::string head = data.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    request.method = request_line.substr(0, first_space);
    request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    while (line_end != std::string::npos) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[lower(line.substr(0, colon))] = value;
    }
    request.body = data.substr(header_end + 4, body_length);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    arrived_.notify_all();

    if (behaviour_ == Behaviour::NeverAnswer) {
        held_open_.push_back(connection);
        return;
    }
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
    (void)::write(connection, reply.data(), reply.size());
    ::close(connection);
}

RefusingPort::RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bind_loopback(socket_);
}

RefusingPort::~RefusingPort() { ::close(socket_); }

std::string RefusingPort::dsn() const { return "http://0123abcd@127.0.0.1:" + std::to_string(port_) + "/42"; }

}  // namespace quellorn::testing
