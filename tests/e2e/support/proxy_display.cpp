#include "e2e/support/proxy_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

constexpr int kFirstNumber = 200;
constexpr int kLastNumber = 400;

std::string socket_path(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// A listening socket in the abstract namespace at the path of display `number`; -1 when taken.
int listen_abstract(int number) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = socket_path(number);
    std::memcpy(addr.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connect_path(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ProxyDisplay::ProxyDisplay(const std::string& server, Rule rule)
    : rule_(rule), upstream_(socket_path(std::stoi(server.substr(server.find(':') + 1)))) {
    for (int number = kFirstNumber; number <= kLastNumber && listen_fd_ < 0; ++number) {
        // A display whose socket file exists belongs to a server already.
        if (::access(socket_path(number).c_str(), F_OK) == 0) continue;
        listen_fd_ = listen_abstract(number);
        if (listen_fd_ >= 0) name_ = ":" + std::to_string(number);
    }
    if (listen_fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return;
    acceptor_ = std::thread([this] { accept_loop(); });
}

ProxyDisplay::~ProxyDisplay() {
    stopping_ = true;
    if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> pumps;
    {
        std::lock_guard lock(mutex_);
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
        pumps.swap(pumps_);
    }
    for (auto& pump : pumps) pump.join();
    for (int fd : {listen_fd_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

void ProxyDisplay::accept_loop() {
    while (!stopping_) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
        if (stopping_) return;
        if (!(p[0].revents & POLLIN)) continue;
        int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        int server = closed_ ? -1 : connect_path(upstream_);
        if (server < 0) {
            ++refused_;
            ::close(client);
            continue;
        }
        ++passed_;
        ++open_;
        if (rule_ == Rule::FirstOnly) closed_ = true;
        fds_.push_back(client);
        fds_.push_back(server);
        pumps_.emplace_back([this, client, server] { pump(client, server); });
    }
}

void ProxyDisplay::pump(int client, int server) {
    char buffer[64 * 1024];
    for (;;) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bool ended = false;
        for (int i = 0; i < 2 && !ended; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            ended = n <= 0 || !write_all(p[1 - i].fd, buffer, static_cast<size_t>(n));
        }
        if (ended) break;
    }
    std::lock_guard lock(mutex_);
    for (int fd : {client, server}) {
        fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
        ::close(fd);
    }
    if (--open_ == 0 && rule_ == Rule::ResetsWhenEmpty) closed_ = true;
}

}  // namespace e2e
