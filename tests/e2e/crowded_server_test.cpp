// Companion clients that crowd the document server: many honest clients connecting at once, and
// clients that announce large frames and stall. Neither keeps an honest client from being
// answered, over every transport, with the page played on the page channel.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"
#include "e2e/support/process_limits.h"
#include "support/sanitizers.h"

namespace {

using e2e::CompanionHost;
using nlohmann::json;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "CrowdedServerParentNonce01234567";
constexpr uint32_t kMiB = 1024 * 1024;

long long millis_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class CrowdedServer : public ::testing::TestWithParam<Kind> {};

// Two hundred honest clients connect at once (TLS included), and each sends its handshake once
// all are connected: far more connections than the host lets wait in the handshake arrive
// before the first handshake does, and every client is answered.
TEST_P(CrowdedServer, EveryClientOfABurstIsAnswered) {
    CompanionHost host(GetParam(), kNonce);
    ASSERT_EQ(host.read_announcements(), "");
    constexpr int kClients = 200;
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(FrameClient::open(GetParam(), host.port(), 30000));
        ASSERT_TRUE(clients.back()) << i;
    }
    ASSERT_EQ(host.give_nonce(), "");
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
    // Its records of frames that wait for room show when it has read the stalled announcements.
    CompanionHost host(
        GetParam(), kNonce,
        {{"PELLORY_LOG_TEXT", "1"}, {"PELLORY_LOG", "info,pellory_host::document_api::document_server=debug"}});
    ASSERT_EQ(host.announce(), "");
    auto early = host.handshaken("early");
    ASSERT_TRUE(early);
    constexpr int kStalled = 12;
    std::vector<std::unique_ptr<FrameClient>> stalled;
    for (int i = 0; i < kStalled; ++i) {
        stalled.push_back(host.handshaken("stalled" + std::to_string(i)));
        ASSERT_TRUE(stalled.back()) << i;
    }
    for (auto& client : stalled) ASSERT_TRUE(client->send_raw(FrameClient::prefix(64 * kMiB) + R"({"id":"s)"));
    // Seven of the announced frames fit in what large frames may hold together (480 MiB); the
    // other five wait for room. Once the host has recorded their five waits, it has read every
    // announcement.
    int waits = 0;
    ASSERT_TRUE(host.process().read_stderr_matching(
        [&](const std::string& line) {
            return line.find("A frame waits for room") != std::string::npos && ++waits == 5;
        },
        90s))
        << waits << " frames were recorded waiting for room";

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
    // The five that waited for room had it once the first seven were closed, and stall in turn.
    for (size_t i = 0; i < stalled.size(); ++i) {
        stalled[i]->set_timeout(90000);  // a hang guard: the last are closed a stall's time limit later
        EXPECT_TRUE(stalled[i]->wait_closed()) << "stalled client " << i << " was never closed";
    }
}

// A host started with few descriptors is flooded by more silent connections without the nonce
// than it may hold. It raises its soft limit to the hard one; where even that is too few, the
// silent connections make room for newer ones, oldest first: an honest client's handshake is
// answered long before the silent ones' own 30 s limit would free anything.
TEST_P(CrowdedServer, AFloodOfSilentConnectionsAtTheDescriptorLimitKeepsNoHonestClientOut) {
    struct Case {
        const char* name;
        const char* property;
        unsigned long soft, hard;
    };
    constexpr size_t kFlood = 400;
    ASSERT_TRUE(e2e::allow_descriptors(kFlood + 256)) << "the test needs a descriptor for each connection";
    for (const Case& c : {Case{"a hard limit above the soft one", "honest_handshake_ms_raised", 256, 2048},
                          Case{"a hard limit of 256", "honest_handshake_ms_at_the_limit", 256, 256}}) {
        SCOPED_TRACE(c.name);
        // A sanitized host at a hard limit of 256 fails the honest handshake at once, with no
        // report: it needs descriptors of its own that the limit does not leave.
        if (support::kSanitized && c.hard < 1024) continue;
        CompanionHost host(GetParam(), kNonce, {}, [&](e2e::HostOptions& options) {
            options.descriptor_limit = {c.soft, c.hard};
        });
        ASSERT_EQ(host.announce(), "");
        EXPECT_EQ(e2e::soft_descriptor_limit(host.process().pid()), c.hard);
        std::vector<std::unique_ptr<FrameClient>> flood;
        for (size_t i = 0; i < kFlood; ++i) {
            flood.push_back(FrameClient::connect_raw(host.port()));
            ASSERT_TRUE(flood.back()) << i;
        }
        const auto start = Clock::now();
        auto honest = host.handshaken("honest", 15000);
        EXPECT_TRUE(honest) << "an honest handshake was not answered within 15 s of the flood (the silent "
                               "connections' own limit is 30 s)";
        RecordProperty(c.property, std::to_string(millis_since(start)));
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CrowdedServer, ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         [](const auto& info) { return std::string(test_client::test_name(info.param)); });

}  // namespace
