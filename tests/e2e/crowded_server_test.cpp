// Companion clients that crowd the document server: many honest clients connecting at once, and
// clients that announce large frames and stall. Neither keeps an honest client from being
// answered, over every transport, with the page played on the page channel.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <latch>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "CrowdedServerParentNonce01234567";
constexpr uint32_t kMiB = 1024 * 1024;

std::string success_for(const std::string& id) {
    return R"({"id":")" + id + R"(","action":"connect","type":"response","data":{"status":"success","data":{}}})";
}

long long millis_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The host on one transport, its main page played by the test; serving once `give_nonce` ran.
class CrowdedHost {
public:
    explicit CrowdedHost(Kind transport) : transport_(transport) {
        std::signal(SIGPIPE, SIG_IGN);  // a TLS client that writes to a closed connection gets an error
        process_ = std::make_unique<e2e::HostProcess>(
            e2e::page_host_options(pages_, {"--transport", test_client::kind_name(transport)}));
        main_ = pages_.accept_label("main");
        if (main_) main_->read_load();
        if (auto line = process_->read_stdout_line()) {
            auto record = json::parse(*line, nullptr, false);
            if (record.is_object() && record["type"] == "port")
                port_ = uint16_t(std::stoi(record["value"].get<std::string>()));
        }
    }

    bool started() const { return main_ && port_ != 0; }
    bool give_nonce() { return process_->write_stdin(R"({"type":"nonce","value":")" + kNonce + "\"}\n"); }
    uint16_t port() const { return port_; }

    // The next client text the page's long poll gets.
    std::optional<std::string> next_client_text(std::chrono::milliseconds timeout = e2e::kHangGuard) {
        auto call = main_->invoke("get_message_for_webview", {{"workerId", "w1"}});
        auto answer = main_->await_answer(call, timeout);
        if (!answer || (*answer)["status"] != "ok") return std::nullopt;
        return (*answer)["data"].get<std::string>();
    }
    // The page answers a client's request with a success of the same id.
    void answer(const std::string& request) {
        auto message = json::parse(request, nullptr, false);
        if (message.is_object()) main_->emit("message-for-tcp-socket", success_for(message.value("id", "")));
    }

    // A client whose handshake the page has answered; null when any step failed or took longer
    // than the timeout.
    std::unique_ptr<FrameClient> handshaken(const std::string& id, int timeout_ms = 5000) {
        auto client = FrameClient::connect(transport_, port_, timeout_ms);
        if (!client || !client->send_frame(test_client::handshake_request(id, kNonce))) return nullptr;
        auto text = next_client_text(std::chrono::milliseconds(timeout_ms));
        if (!text || *text != test_client::handshake_request(id, kNonce)) return nullptr;
        answer(*text);
        auto reply = client->read_frame();
        if (!reply || json::parse(*reply, nullptr, false).value("id", "") != id) return nullptr;
        return client;
    }

    // A handshaken client's request with `size` bytes of data reaches the page and is answered,
    // each step within the timeout.
    bool round_trip(FrameClient& client, const std::string& id, size_t size, std::chrono::milliseconds timeout) {
        const std::string request =
            R"({"id":")" + id + R"(","action":"echo","type":"request","data":")" + std::string(size, 'r') + "\"}";
        client.set_timeout(int(timeout.count()));
        std::thread sender([&] { (void)client.send_frame(request); });  // a large body may wait for room
        auto text = next_client_text(timeout);
        sender.join();
        if (!text || *text != request) return false;
        answer(*text);
        auto reply = client.read_frame();
        return reply && json::parse(*reply, nullptr, false).value("id", "") == id;
    }

private:
    Kind transport_;
    e2e::PageChannel pages_;
    std::unique_ptr<e2e::HostProcess> process_;
    std::unique_ptr<e2e::PageConnection> main_;
    uint16_t port_ = 0;
};

class CrowdedServer : public ::testing::TestWithParam<Kind> {};

// Two hundred honest clients connect at once (TLS included), and each sends its handshake once
// all are connected: far more connections than the host lets wait in the handshake arrive
// before the first handshake does, and every client is answered.
TEST_P(CrowdedServer, EveryClientOfABurstIsAnswered) {
    CrowdedHost host(GetParam());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.give_nonce());
    constexpr int kClients = 200;
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(FrameClient::open(GetParam(), host.port(), 30000));
        ASSERT_TRUE(clients.back()) << i;
    }
    std::atomic<int> served{0};
    std::latch connected(kClients);  // TLS included
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i, client = clients[size_t(i)].get()] {
            const std::string id = "burst" + std::to_string(i);
            const bool secured = client->secure();
            connected.arrive_and_wait();
            if (!secured || !client->send_frame(test_client::handshake_request(id, kNonce))) return;
            auto reply = client->read_frame();
            if (reply && json::parse(*reply, nullptr, false).value("id", "") == id) ++served;
        });
    }
    for (int answered = 0; answered < kClients; ++answered) {
        auto text = host.next_client_text();
        if (!text) break;
        host.answer(*text);
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(served.load(), kClients);
}

// A dozen handshaken clients each announce a 64 MiB frame, send a few bytes of it and stall.
// A new client's handshake and an earlier client's small message are answered at once; a
// large message waits only until the stalled frames' connections are closed for stalling.
TEST_P(CrowdedServer, ClientsStalledInLargeFramesKeepNoClientWaiting) {
    CrowdedHost host(GetParam());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.give_nonce());
    auto early = host.handshaken("early");
    ASSERT_TRUE(early);
    constexpr int kStalled = 12;
    std::vector<std::unique_ptr<FrameClient>> stalled;
    for (int i = 0; i < kStalled; ++i) {
        stalled.push_back(host.handshaken("stalled" + std::to_string(i)));
        ASSERT_TRUE(stalled.back()) << i;
    }
    for (auto& client : stalled) ASSERT_TRUE(client->send_raw(FrameClient::prefix(64 * kMiB) + R"({"id":"s)"));
    std::this_thread::sleep_for(1s);  // the host has read every announcement

    auto start = Clock::now();
    auto late = host.handshaken("late");
    ASSERT_TRUE(late) << "a new client's handshake was not answered within 5 s";
    RecordProperty("new_handshake_ms", std::to_string(millis_since(start)));
    start = Clock::now();
    EXPECT_TRUE(host.round_trip(*early, "small", 100, 5000ms)) << "a small message was not answered";
    RecordProperty("small_message_ms", std::to_string(millis_since(start)));

    // More than the room the stalled frames leave: it goes through once their connections are
    // closed, which each stalled client sees.
    start = Clock::now();
    EXPECT_TRUE(host.round_trip(*late, "large", 40 * kMiB, 60000ms)) << "a large message was never answered";
    RecordProperty("large_message_ms", std::to_string(millis_since(start)));
    int closed = 0;
    for (auto& client : stalled) {
        client->set_timeout(1000);
        closed += client->wait_closed();
    }
    EXPECT_GT(closed, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, CrowdedServer, ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         [](const auto& info) { return std::string(test_client::test_name(info.param)); });

}  // namespace
