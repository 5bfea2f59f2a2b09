// What the built host keeps for its companion clients: the route of each connection and the notes
// of which client owns which request and which document. A connection that ends is forgotten with
// all it held, even while no message flows, and what a client's notes hold is bounded: past the
// bound its texts still reach the page, and what was noted keeps its routing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/connection_churn.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/process_memory.h"

namespace {

using e2e::CompanionHost;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "ConnectionMapParentNonce01234567";

// `count` connections without the nonce, each made and reset, from four threads.
size_t churn(uint16_t port, size_t count) {
    std::atomic<size_t> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (size_t i = 0; i < count / 4; ++i) made += e2e::connect_and_reset(port) ? 1 : 0;
        });
    for (auto& t : threads) t.join();
    return made;
}

// The host's resident size once it has come down to within `slack_mib` of `floor_mib`, or
// whatever it is after the hang guard.
size_t settled_mib(CompanionHost& host, size_t floor_mib, size_t slack_mib) {
    const auto guard = Clock::now() + e2e::kHangGuard;
    size_t now = e2e::resident_mib(host.process().pid()).value_or(0);
    while (now > floor_mib + slack_mib && Clock::now() < guard) {
        std::this_thread::sleep_for(100ms);
        now = e2e::resident_mib(host.process().pid()).value_or(0);
    }
    return now;
}

// Tens of thousands of connections without the nonce come and go while no message flows: the
// host lets go of what each held when it ends, not at the next message.
TEST(ConnectionMap, ConnectionsThatEndAreForgottenWhileNoMessageFlows) {
    CompanionHost host(Kind::Tcp, kNonce);
    ASSERT_EQ(host.announce(), "");
    auto client = host.handshaken("idle");  // a client that stays, and says nothing meanwhile
    ASSERT_TRUE(client);
    const size_t idle_mib = e2e::resident_mib(host.process().pid()).value_or(0);
    constexpr size_t kConnections = 40000;
    ASSERT_GT(churn(host.port(), kConnections), kConnections * 9 / 10);
    // Each route held about a kilobyte until the next message: 40 MiB for these. The address
    // sanitizer's allocator keeps freed blocks in its quarantine and hands no pages back: what goes
    // back is measured in the plain build.
    if (!e2e::kAddressSanitized) {
        const size_t after_mib = settled_mib(host, idle_mib, 8);
        RecordProperty("growth_after_churn_mib", std::to_string(after_mib - std::min(after_mib, idle_mib)));
        EXPECT_LE(after_mib, idle_mib + e2e::growth_bound_mib(8)) << "the ended connections are still held";
    }
    EXPECT_TRUE(host.round_trip(*client, "after", 10, e2e::kHangGuard));
}

// Two rounds of a hundred clients, each sending 300 requests that name new 1 KiB documentIDs and
// resetting 2 s after its last, while the page takes their texts as they come and answers each
// request 3 s after taking it, when nobody is there any more. What the clients held (their notes,
// their connections, and their texts once the page has taken them) goes back to the system, and
// the host relays on.
TEST(ConnectionMap, ClientsThatResetWithAnswersInFlightLeaveNothingBehind) {
    CompanionHost host(Kind::Tcp, kNonce);
    ASSERT_EQ(host.announce(), "");
    const size_t idle_mib = e2e::resident_mib(host.process().pid()).value_or(0);
    constexpr size_t kClients = 100;
    // The sanitized host, several times slower, is only asked to come through it: fewer requests.
    const size_t requests = e2e::kAddressSanitized ? 30 : 300;
    {
        e2e::LatePage page(host.main(), 3s);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_EQ(e2e::reset_with_answers_in_flight(host.port(), kNonce, kClients, requests, 1024, 2s), kClients);
        }
        ASSERT_TRUE(page.wait_taken(2 * kClients * (requests + 1), e2e::kHangGuard))
            << "the page took " << page.taken() << " texts";
        // As above, measured in the plain build.
        if (!e2e::kAddressSanitized) {
            const size_t gone_mib = settled_mib(host, idle_mib, 15);
            RecordProperty("growth_after_reset_mib", std::to_string(gone_mib - std::min(gone_mib, idle_mib)));
            EXPECT_LE(gone_mib, idle_mib + 15) << "what the clients held stayed after they reset";
        }
        // The host still relays: a new client's handshake is answered, late like every request.
        auto after = FrameClient::connect(Kind::Tcp, host.port());
        ASSERT_TRUE(after && after->send_frame(test_client::handshake_request("after", kNonce)));
        auto reply = after->read_frame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(nlohmann::json::parse(*reply, nullptr, false).value("id", ""), "after");
    }
}

// A client names a new 64 KiB documentID in each request, well past what its notes may hold
// (128 MiB). Every text reaches the page and every answer comes back (a request's id is small and
// still finds room), the host grows by about the bound, not by all the documents; the documents
// noted first still route to their client, those past the bound go to any connection (here the
// other client, the first the host knows), and room made by destroying documents is used again.
// Once the client has gone its notes' memory goes too.
TEST(ConnectionMap, WhatAClientNotesIsBoundedAndNothingNotedIsLost) {
    CompanionHost host(Kind::Tcp, kNonce, {{"PELLORY_LOG_TEXT", "1"}});
    ASSERT_EQ(host.announce(), "");
    auto other = host.handshaken("other");
    auto client = host.handshaken("notes");
    ASSERT_TRUE(other && client);
    for (auto* c : {other.get(), client.get()}) c->set_timeout(static_cast<int>(e2e::kHangGuard.count()));
    const size_t idle_mib = e2e::resident_mib(host.process().pid()).value_or(0);
    const auto document = [](int i) { return "D" + std::to_string(i) + std::string(64 * 1024, 'd'); };
    const auto naming = [&](const std::string& id, int i, const std::string& action = "open") {
        return R"({"id":")" + id + R"(","action":")" + action + R"(","type":"request","data":{"documentID":")" +
               document(i) + "\"}}";
    };
    // The client sends, the page takes the text unchanged and answers, the answer comes back.
    const auto ask = [&](const std::string& id, const std::string& text) {
        auto call = host.poll();
        if (!client->send_frame(text) || host.polled(call) != text) return false;
        host.page_sends(CompanionHost::success_for(id));
        return client->read_frame() == CompanionHost::success_for(id);
    };
    const auto page_asks_for = [&](int i) {
        const std::string text = R"({"id":"p)" + std::to_string(i) +
                                 R"(","action":"getDocumentText","type":"request","data":{"documentID":")" +
                                 document(i) + "\"}}";
        host.page_sends(text);
        return text;
    };
    constexpr int kDocuments = 3500;  // 219 MiB of documentIDs
    for (int i = 0; i < kDocuments; ++i)
        ASSERT_TRUE(ask("q" + std::to_string(i), naming("q" + std::to_string(i), i))) << i;
    // The address sanitizer's allocator keeps freed blocks and hands no pages back: what the notes
    // hold is measured in the plain build.
    if (!e2e::kAddressSanitized) {
        const size_t full_mib = e2e::resident_mib(host.process().pid()).value_or(0);
        RecordProperty("growth_with_notes_mib", std::to_string(full_mib - std::min(full_mib, idle_mib)));
        EXPECT_LE(full_mib, idle_mib + e2e::growth_bound_mib(128 + 48)) << "the notes passed their bound";
    }
    auto refused = host.process().read_stderr_matching(
        [](const std::string& l) { return l.find("Failed to note a webview message") != std::string::npos; }, 10s);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("would pass its bound of 128 MiB"), std::string::npos) << *refused;

    // The page asks, then the client reads. Within one comparison the compiler picks the order
    // (clang reads first), and the read would wait out its time for a request not yet sent.
    const std::string first = page_asks_for(0);
    EXPECT_EQ(client->read_frame(), first);
    const std::string last = page_asks_for(kDocuments - 1);
    EXPECT_EQ(other->read_frame(), last);

    // Destroying documents makes room: the last document, named again, is noted now.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(ask("x" + std::to_string(i), naming("x" + std::to_string(i), i, "documentDidDestroy")));
    ASSERT_TRUE(ask("again", naming("again", kDocuments - 1)));
    const std::string noted = page_asks_for(kDocuments - 1);
    EXPECT_EQ(client->read_frame(), noted);

    client.reset();
    if (!e2e::kAddressSanitized) {  // as above
        const size_t gone_mib = settled_mib(host, idle_mib, 32);
        RecordProperty("growth_after_close_mib", std::to_string(gone_mib - std::min(gone_mib, idle_mib)));
        EXPECT_LE(gone_mib, idle_mib + e2e::growth_bound_mib(32)) << "the client's notes stayed after it left";
    }
    EXPECT_TRUE(host.round_trip(*other, "after", 10, e2e::kHangGuard));
}

}  // namespace
