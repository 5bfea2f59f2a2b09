#pragma once
// Connections that come and go: each made to the host's port and reset at once without a byte, or
// clients that send many requests and reset while their answers are still in flight, beside a
// page that answers late.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/support/frame_client.h"
#include "e2e/support/page_channel.h"

namespace e2e {

// Connects to the loopback port and resets the connection at once; false when it could not be made.
inline bool connect_and_reset(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return connected;
}

// The main page played as one that answers late: on a thread of its own it takes every client text
// as it comes and answers each request with a success `delay` after it took it, until it goes.
// The page's connection is its alone meanwhile.
class LatePage {
public:
    LatePage(PageConnection& page, std::chrono::milliseconds delay)
        : thread_([this, &page, delay] { run(page, delay); }) {}
    ~LatePage() {
        stop_ = true;
        thread_.join();
    }
    LatePage(const LatePage&) = delete;
    LatePage& operator=(const LatePage&) = delete;

    size_t taken() const { return taken_; }
    size_t answered() const { return answered_; }
    // Waits until it has taken `count` texts; false when it had not within the timeout.
    bool wait_taken(size_t count, std::chrono::milliseconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (taken_ < count) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    void run(PageConnection& page, std::chrono::milliseconds delay) {
        using Clock = std::chrono::steady_clock;
        std::deque<std::pair<Clock::time_point, std::string>> due;  // answers, in the order they are due
        const auto poll = [&] { return page.invoke("get_message_for_webview", {{"workerId", "w1"}}); };
        int64_t call = poll();
        while (!stop_) {
            while (!due.empty() && due.front().first <= Clock::now()) {
                page.emit("message-for-tcp-socket",
                          R"({"id":")" + due.front().second +
                              R"(","action":"a","type":"response","data":{"status":"success","data":{}}})");
                due.pop_front();
                ++answered_;
            }
            auto answer = page.await_answer(call, std::chrono::milliseconds(20));
            if (!answer) continue;
            call = poll();
            if ((*answer)["status"] != "ok") continue;
            ++taken_;
            auto text = nlohmann::json::parse((*answer)["data"].get<std::string>(), nullptr, false);
            if (text.is_object() && text.value("type", "") == "request")
                due.emplace_back(Clock::now() + delay, text.value("id", ""));
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<size_t> taken_{0};
    std::atomic<size_t> answered_{0};
    std::thread thread_;
};

// `clients` clients at once over plain TCP, each sending its handshake and then `requests`
// requests that each name a new documentID of `document_bytes`, without waiting for any answer;
// each resets its connection `linger` after its last request, so that its answers are still in
// flight when it goes. How many sent everything.
inline size_t reset_with_answers_in_flight(uint16_t port, const std::string& parent_nonce, size_t clients,
                                           size_t requests, size_t document_bytes, std::chrono::milliseconds linger) {
    std::atomic<size_t> sent{0};
    std::vector<std::thread> threads;
    for (size_t c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const std::string name = "reset" + std::to_string(c);
            auto client = test_client::FrameClient::connect(test_client::Kind::Tcp, port);
            if (!client || !client->send_frame(test_client::handshake_request(name, parent_nonce))) return;
            for (size_t r = 0; r < requests; ++r) {
                const std::string id = name + "-" + std::to_string(r);
                std::string document = id + "-";
                document.resize(document_bytes, 'd');
                if (!client->send_frame(R"({"id":")" + id +
                                        R"(","action":"open","type":"request","data":{"documentID":")" + document +
                                        "\"}}"))
                    return;
            }
            ++sent;
            std::this_thread::sleep_for(linger);
            client->reset();
        });
    for (auto& t : threads) t.join();
    return sent;
}

}  // namespace e2e
