#pragma once
// An X display of its own number in front of the tests' virtual display, for the tests that meet
// the web engine's start: it passes X connections through to the virtual display while its rule
// lets them, and closes any other at once, as a server does that is going down. It listens on an
// abstract Unix socket, where X clients look first.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class ProxyDisplay {
public:
    enum class Rule {
        // A server that resets when its last client leaves: once every connection it passed has
        // closed, it passes no more.
        ResetsWhenEmpty,
        // A server that goes away after its first client came: it passes the first connection only.
        FirstOnly,
    };

    // server: the virtual display's name (":N"). Where no display number is free, name() is empty.
    ProxyDisplay(const std::string& server, Rule rule);
    ~ProxyDisplay();
    ProxyDisplay(const ProxyDisplay&) = delete;
    ProxyDisplay& operator=(const ProxyDisplay&) = delete;

    const std::string& name() const { return name_; }
    // Connections passed through, and connections closed unserved, so far.
    int passed() const { return passed_; }
    int refused() const { return refused_; }

private:
    void accept_loop();
    void pump(int client, int server);

    Rule rule_;
    std::string upstream_;  // the virtual display's socket path
    std::string name_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> passed_{0};
    std::atomic<int> refused_{0};
    std::mutex mutex_;
    int open_ = 0;          // connections being passed through
    bool closed_ = false;   // the rule takes no more connections
    std::vector<int> fds_;  // every descriptor of a passed connection still open
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};

}  // namespace e2e
