// Companion clients that hold the host's room for frames, through the built host over each
// transport: a wave of connections that announce large first frames and send almost nothing,
// clients that trickle their first frame, bodies that come slowly or stop, and a client that
// leaves while its frame waits for room.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/process_limits.h"
#include "e2e/support/process_memory.h"

namespace {

using e2e::CompanionHost;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "RoomForClientsParentNonce0123456";
constexpr uint32_t kKiB = 1024;
constexpr uint32_t kMiB = 1024 * 1024;

long long millis_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string transport_name(const ::testing::TestParamInfo<Kind>& info) { return test_client::test_name(info.param); }

// The host with its log on standard error.
CompanionHost logging_host(Kind transport) { return CompanionHost(transport, kNonce, {{"PELLORY_LOG_TEXT", "1"}}); }

// The host's next record on standard error holding `text`; a hang guard, not a deadline.
std::optional<std::string> record_with(CompanionHost& host, const std::string& text) {
    return host.process().read_stderr_matching([&](const std::string& l) { return l.find(text) != std::string::npos; },
                                               90s);
}

class RoomForClients : public ::testing::TestWithParam<Kind> {};

// Thousands of connections announce the largest first frame and send 16 bytes of it. They hold
// what they sent, not what they announced: an honest client is answered while they are all
// open, the host grows by far less than their announcements, and it gives the memory back once
// they have gone. (Over plain TCP the wave is larger than the room of all frames together, which
// is what kept honest clients waiting; over TLS, where each connection costs a handshake, a
// smaller wave shows the memory.)
TEST_P(RoomForClients, AWaveWithoutTheNonceHoldsOnlyWhatItSentAndKeepsNoClientWaiting) {
    const size_t wave = GetParam() == Kind::Tcp ? 8400 : 1000;
    if (!e2e::allow_descriptors(wave + 1024))
        GTEST_SKIP() << "the system allows fewer than " << wave + 1024 << " open descriptors";
    CompanionHost host(GetParam(), kNonce);
    ASSERT_EQ(host.announce(), "");
    const size_t idle_mib = e2e::resident_mib(host.process().pid()).value_or(0);
    const size_t idle_sockets = e2e::open_sockets(host.process().pid());

    std::vector<std::unique_ptr<FrameClient>> clients;
    for (size_t i = 0; i < wave; ++i) {
        clients.push_back(FrameClient::connect(GetParam(), host.port(), 30000));
        ASSERT_TRUE(clients.back()) << i;
        ASSERT_TRUE(clients.back()->send_raw(FrameClient::prefix(64 * kKiB) + R"({"id":"wave",")")) << i;
    }

    auto start = Clock::now();
    auto honest = host.handshaken("honest", 20000);
    ASSERT_TRUE(honest)
        << "an honest client's handshake was not answered within 20 s of the wave (the wave's own time limit is 30 s)";
    RecordProperty("honest_handshake_ms", std::to_string(millis_since(start)));
    const size_t during_mib = e2e::resident_mib(host.process().pid()).value_or(0);
    RecordProperty("growth_during_wave_mib", std::to_string(during_mib - idle_mib));
    // Their announcements come to wave * 64 KiB. A connection costs the host less than 48 KiB of
    // its own (a TLS session included), so holding the announcements would pass this.
    EXPECT_LT(during_mib - idle_mib, e2e::growth_bound_mib(wave * 48 / 1024));

    clients.clear();
    // The host has closed every connection of the wave once its sockets are back to the idle
    // ones and the honest client's.
    const auto guard = Clock::now() + 90s;
    while (e2e::open_sockets(host.process().pid()) > idle_sockets + 1 && Clock::now() < guard)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(e2e::open_sockets(host.process().pid()), idle_sockets + 1) << "the wave's connections stayed open";
    // The honest client still serves.
    EXPECT_TRUE(host.round_trip(*honest, "after", 10, e2e::kHangGuard));
    const size_t after_mib = e2e::resident_mib(host.process().pid()).value_or(0);
    RecordProperty("growth_after_wave_mib", std::to_string(after_mib - idle_mib));
    // What stays is the allocator's scattered pages and the runtime's pools, well under half.
    EXPECT_LT(after_mib - std::min(after_mib, idle_mib), e2e::growth_bound_mib((during_mib - idle_mib) / 2 + 8))
        << "the wave's memory stayed";
}

// More clients than may wait in the handshake send their first frame a byte at a time, slower
// than the host's grace time in all but still steadily, while new clients arrive: none of the
// tricklers is crowded out, and every client is answered.
TEST_P(RoomForClients, ClientsTricklingTheirFirstFrameAreNeverCrowdedOut) {
    CompanionHost host(GetParam(), kNonce);
    ASSERT_EQ(host.announce(), "");
    constexpr int kTricklers = 64;  // as many as may wait in the handshake
    constexpr size_t kTrickled = 70;
    constexpr auto kEvery = 100ms;  // the trickle lasts 7 s, past the 5 s grace time
    std::vector<std::unique_ptr<FrameClient>> tricklers;
    std::vector<std::string> frames;
    for (int i = 0; i < kTricklers; ++i) {
        frames.push_back(test_client::handshake_request("trickler" + std::to_string(i), kNonce));
        tricklers.push_back(FrameClient::connect(GetParam(), host.port(), 30000));
        ASSERT_TRUE(tricklers.back()) << i;
        const std::string& frame = frames.back();
        ASSERT_TRUE(tricklers.back()->send_raw(FrameClient::prefix(uint32_t(frame.size())) +
                                               frame.substr(0, frame.size() - kTrickled)));
    }
    std::vector<std::unique_ptr<FrameClient>> newcomers;
    const auto start = Clock::now();
    for (size_t at = 0; at < kTrickled; ++at) {
        std::this_thread::sleep_until(start + kEvery * (at + 1));
        for (int i = 0; i < kTricklers; ++i) {
            const std::string& frame = frames[size_t(i)];
            ASSERT_TRUE(tricklers[size_t(i)]->send_raw(frame.substr(frame.size() - kTrickled + at, 1)))
                << "trickler " << i << " was closed after " << at << " trickled bytes";
        }
        if (at == 60) {  // 6 s in: newcomers take slots while the tricklers are past their grace
            for (int i = 0; i < 8; ++i) {
                newcomers.push_back(FrameClient::connect(GetParam(), host.port(), 30000));
                ASSERT_TRUE(newcomers.back());
                ASSERT_TRUE(
                    newcomers.back()->send_frame(test_client::handshake_request("new" + std::to_string(i), kNonce)));
            }
        }
    }
    for (size_t answered = 0; answered < tricklers.size() + newcomers.size(); ++answered) {
        auto text = host.next_client_text(e2e::kHangGuard);
        ASSERT_TRUE(text) << answered << " handshakes reached the page";
        host.answer(*text);
    }
    for (auto* group : {&tricklers, &newcomers}) {
        for (auto& client : *group) {
            client->set_timeout(10000);
            EXPECT_TRUE(client->read_frame()) << "a client was closed or never answered";
        }
    }
}

// A handshaken client sends a body slower than one piece per time limit, but steadily: it is read
// whole. Another sends part of a body and stops: it is closed at the time limit, and the record
// says how much arrived.
TEST_P(RoomForClients, ASlowSteadyBodyIsReadWholeAndAStoppedOneIsRecordedWithWhatArrived) {
    CompanionHost host = logging_host(GetParam());
    ASSERT_EQ(host.announce(), "");
    auto slow = host.handshaken("slow");
    auto stopped = host.handshaken("stopped");
    ASSERT_TRUE(slow && stopped);

    ASSERT_TRUE(stopped->send_raw(FrameClient::prefix(64 * kKiB) + std::string(29 * kKiB, ' ')));
    // 33 KiB at 1 KiB a second: past the 30 s limit, but never 30 s without a byte.
    const std::string body =
        R"({"id":"s","action":"a","type":"request","data":")" + std::string(33 * kKiB - 50, 's') + "\"}";
    const size_t pieces = (body.size() + kKiB - 1) / kKiB;
    std::thread sender([&] {
        if (!slow->send_raw(FrameClient::prefix(uint32_t(body.size())))) return;
        const auto start = Clock::now();
        for (size_t i = 0; i < pieces; ++i) {
            std::this_thread::sleep_until(start + std::chrono::seconds(i + 1));
            if (!slow->send_raw(body.substr(i * kKiB, kKiB))) return;
        }
    });
    auto stalled = record_with(host, "the frame's body stopped coming");
    ASSERT_TRUE(stalled);
    EXPECT_NE(stalled->find("29696 of its 65536 bytes arrived"), std::string::npos) << *stalled;
    auto text = host.next_client_text(60000ms);
    sender.join();
    ASSERT_TRUE(text) << "the slow body never reached the page";
    EXPECT_TRUE(*text == body);
    host.answer(*text);
    EXPECT_TRUE(slow->read_frame());
}

// A handshaken client fills its share of what waits for the page, which takes nothing; its next
// frame waits for room, and the client leaves. The connection ends at once and the client is
// forgotten: the page's next request finds no connection.
TEST_P(RoomForClients, AClientThatLeavesWhileItsFrameWaitsForRoomIsForgotten) {
    CompanionHost host = logging_host(GetParam());
    ASSERT_EQ(host.announce(), "");
    auto client = host.handshaken("leaving");
    ASSERT_TRUE(client);
    const std::string large =
        R"({"id":"l","action":"a","type":"request","data":")" + std::string(60 * kMiB, 'l') + "\"}";
    ASSERT_TRUE(client->send_frame(large));
    ASSERT_TRUE(client->send_frame(large));  // 120 MiB of the 128 MiB share
    ASSERT_TRUE(client->send_raw(FrameClient::prefix(uint32_t(large.size())) + large.substr(0, 100)));
    client.reset();

    auto ended = record_with(host, "connection error.");
    ASSERT_TRUE(ended);
    EXPECT_NE(ended->find("the client closed the connection while its frame waited for room"), std::string::npos)
        << *ended;
    host.page_sends(R"({"id":"p","action":"push","type":"request","data":{}})");
    auto unroutable = record_with(host, "Failed to send message");
    ASSERT_TRUE(unroutable);
    EXPECT_NE(unroutable->find("Connection not found"), std::string::npos) << *unroutable;
}

// A handshaken client fills its share of what waits for the page with two frames while the page
// takes nothing; its third frame, a small request, waits for room. The client then ends its
// sending side and reads on. A third frame that has arrived whole still reaches the page once
// there is room, and every answer reaches the client; one that has not cannot complete any
// more: the connection ends, the client is forgotten, and the two frames before it still reach
// the page. A client that has ended its sending side cannot answer the page's requests: they go to
// another client.
TEST_P(RoomForClients, AClientThatEndsItsSendingSideKeepsWhatArrivedWholeAndGetsItsAnswers) {
    struct Case {
        const char* name;
        bool third_whole;
    };
    for (const Case& c : {Case{"the third frame arrived whole", true}, Case{"the third frame cut short", false}}) {
        SCOPED_TRACE(c.name);
        // Its records of frames that wait for room show when the third frame waits.
        CompanionHost host(
            GetParam(), kNonce,
            {{"PELLORY_LOG_TEXT", "1"}, {"PELLORY_LOG", "info,pellory_host::document_api::document_server=debug"}});
        ASSERT_EQ(host.announce(), "");
        auto client = host.handshaken("half");
        ASSERT_TRUE(client);
        // Beside it, a client that keeps sending, connected later.
        std::unique_ptr<FrameClient> other = c.third_whole ? host.handshaken("other") : nullptr;
        ASSERT_TRUE(other || !c.third_whole);
        auto request = [](const std::string& id, size_t size) {
            std::string text = R"({"id":")" + id + R"(","action":"echo","type":"request","data":")";
            text += std::string(size - text.size() - 2, 'x');
            return text + "\"}";
        };
        const std::vector<std::string> sent = {request("big1", 64 * kMiB - 200), request("big2", 64 * kMiB - 200),
                                               request("small", kKiB)};
        std::thread sender([&] {
            ASSERT_TRUE(client->send_frame(sent[0]));
            ASSERT_TRUE(client->send_frame(sent[1]));
            const std::string& small = sent[2];
            ASSERT_TRUE(client->send_raw(FrameClient::prefix(uint32_t(small.size())) +
                                         (c.third_whole ? small : small.substr(0, 100))));
        });
        auto waits = record_with(host, "A frame waits for room");
        sender.join();
        ASSERT_TRUE(waits) << "the third frame never waited for room";
        ASSERT_TRUE(client->shutdown_sending());
        // The host looks at a waiting frame's client each second: past two looks.
        std::this_thread::sleep_for(2500ms);

        const size_t reaching = c.third_whole ? 3 : 2;
        std::vector<std::string> received;
        for (size_t i = 0; i < reaching; ++i) {
            auto text = host.next_client_text();
            ASSERT_TRUE(text) << "frame " << i << " never reached the page";
            EXPECT_TRUE(*text == sent[i]) << "frame " << i << " reached the page changed";
            received.push_back(nlohmann::json::parse(*text).value("id", ""));
        }
        if (c.third_whole) {
            for (const auto& id : received) host.page_sends(CompanionHost::success_for(id));
            for (const auto& id : received) {
                auto answer = client->read_frame();
                ASSERT_TRUE(answer) << "the answer to " << id << " never reached the client";
                EXPECT_EQ(nlohmann::json::parse(*answer, nullptr, false).value("id", ""), id);
            }
            // A client that has stopped sending cannot answer: the page's requests go to the other.
            const std::string push = R"({"id":"p","action":"push","type":"request","data":{}})";
            host.page_sends(push);
            EXPECT_EQ(other->read_frame(), push);
            continue;
        }
        auto ended = record_with(host, "connection error.");
        ASSERT_TRUE(ended);
        EXPECT_NE(ended->find("the client closed the connection while its frame waited for room"), std::string::npos)
            << *ended;
        EXPECT_TRUE(client->wait_closed());
        host.page_sends(R"({"id":"p","action":"push","type":"request","data":{}})");
        auto unroutable = record_with(host, "Failed to send message");
        ASSERT_TRUE(unroutable);
        EXPECT_NE(unroutable->find("Connection not found"), std::string::npos) << *unroutable;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, RoomForClients, ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         transport_name);

}  // namespace
