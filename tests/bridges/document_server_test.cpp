#include "bridges/document_api/document_server.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/resource.h>

#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "bridges/document_api/backlog.h"
#include "bridges/document_api/certificate.h"
#include "bridges/document_api/handshake_slots.h"
#include "bridges/peer_check_hook.h"
#include "bridges/server_harness.h"
#include "e2e/support/frame_client.h"
#include "testing/log_capture.h"

namespace pellory_host::document_api::document_server {
namespace {

using test_client::FrameClient;
using test_client::Kind;
using test_support::ServerHarness;
using testing_support::LogCapture;

const std::string kParentNonce = "PARENTnonce0123456789abcdefghij!";

Transport transport_of(Kind kind) { return *parse_transport(test_client::kind_name(kind)); }

// The transport's name in the connection's log records.
std::string label_of(Kind kind) {
    return kind == Kind::Tcp ? "TCP" : kind == Kind::OpenSsl ? "OpenSSL" : "GnuTLS+nettle";
}

std::string success_for(const std::string& id, const std::string& inner = "{}") {
    return R"({"id":")" + id + R"(","action":"connect","type":"response","data":{"status":"success","data":)" + inner +
           "}}";
}

// A client whose first frame, with the parent's nonce, has reached the page.
std::unique_ptr<FrameClient> nonce_shown(ServerHarness& server, Kind kind, const std::string& id) {
    auto client = FrameClient::connect(kind, server.port());
    if (!client || !client->send_frame(test_client::handshake_request(id, kParentNonce))) return nullptr;
    return server.page_receives() == test_client::handshake_request(id, kParentNonce) ? std::move(client) : nullptr;
}

// A plain TCP client that connects while the process has no descriptor left for the listener's
// accept (the client's socket takes the last one), and the record of the accept that failed;
// descriptors are back when it returns.
// `while_starved` runs before the descriptors come back.
std::pair<std::unique_ptr<FrameClient>, std::optional<support::log::Record>> connect_with_no_descriptor_left(
    ServerHarness& server, LogCapture& logs, const std::function<void()>& while_starved = {}) {
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    int probe = ::dup(0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(probe + 1);
    ::close(probe);
    setrlimit(RLIMIT_NOFILE, &tight);
    auto client = FrameClient::connect(Kind::Tcp, server.port());
    auto failed = logs.wait_for("Accepting a connection failed; trying again");
    if (failed && while_starved) while_starved();
    setrlimit(RLIMIT_NOFILE, &saved);
    return {std::move(client), std::move(failed)};
}

class DocumentServerTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { logs = LogCapture::install(); }
    void TearDown() override {
        server.reset();
        support::log::reset();
    }

    void start(std::chrono::milliseconds first_frame_timeout = std::chrono::seconds(30),
               std::chrono::milliseconds handshake_grace = handshake_slots::kGrace) {
        DocumentServer config;
        config.transport = transport_of(GetParam());
        config.first_frame_timeout = first_frame_timeout;
        config.handshake_grace = handshake_grace;
        server = std::make_unique<ServerHarness>(config);
        ASSERT_NE(server->port(), 0);
    }
    void start_serving(std::chrono::milliseconds first_frame_timeout = std::chrono::seconds(30),
                       std::chrono::milliseconds handshake_grace = handshake_slots::kGrace) {
        start(first_frame_timeout, handshake_grace);
        server->send_parent_nonce(kParentNonce);
    }

    // A client that has passed the handshake; the page has answered its first request.
    std::unique_ptr<FrameClient> handshaken_client(const std::string& id) {
        auto client = FrameClient::connect(GetParam(), server->port());
        if (!client) return nullptr;
        EXPECT_TRUE(client->send_frame(test_client::handshake_request(id, kParentNonce)));
        auto at_page = server->page_receives();
        EXPECT_EQ(at_page, test_client::handshake_request(id, kParentNonce));
        server->page_sends(success_for(id));
        auto reply = client->read_frame();
        EXPECT_TRUE(reply);
        if (reply) {
            auto json = nlohmann::json::parse(*reply);
            EXPECT_EQ(json["data"]["data"]["options"]["nonce"], *server->wait_record("nonce"));
        }
        return client;
    }

    std::shared_ptr<LogCapture> logs;
    std::unique_ptr<ServerHarness> server;
};

TEST_P(DocumentServerTest, AnnouncesItselfThenServesAfterTheParentsNonce) {
    start();
    auto port = server->wait_record("port");
    ASSERT_TRUE(server->wait_record("nonce"));
    auto records = server->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].first, "port");
    EXPECT_EQ(records[1], std::make_pair(std::string("log"), "Listening on 127.0.0.1:" + *port));
    EXPECT_EQ(records[2].first, "nonce");
    EXPECT_EQ(records[2].second.size(), 32u);

    // A client may connect before the parent's nonce; it is served once the nonce arrives.
    auto early = FrameClient::connect_raw(server->port());
    ASSERT_TRUE(early);
    server->send_parent_nonce(kParentNonce);
    if (GetParam() == Kind::Tcp) {
        ASSERT_TRUE(early->send_frame(test_client::handshake_request("h", kParentNonce)));
        EXPECT_EQ(server->page_receives(), test_client::handshake_request("h", kParentNonce));
        // Serving, and still only the three records: plain TCP has no thumbprint.
        EXPECT_EQ(server->records().size(), 3u);
        return;
    }
    auto thumbprint = server->wait_record("cert_thumbprint");
    ASSERT_TRUE(thumbprint);
    EXPECT_EQ(server->records().size(), 4u);
    EXPECT_EQ(thumbprint->size(), 64u);
    EXPECT_EQ(thumbprint->find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // The thumbprint is the certificate that clients receive, over TLS 1.3 and TLS 1.2 alike.
    for (bool tls12 : {false, true}) {
        auto client = FrameClient::connect(GetParam(), server->port(), 5000, tls12);
        ASSERT_TRUE(client) << "tls12=" << tls12;
        EXPECT_EQ(client->protocol(), tls12 ? "TLSv1.2" : "TLSv1.3");
        auto der = client->peer_certificate_der();
        EXPECT_EQ(certificate::calculate_thumbprint(std::vector<uint8_t>(der.begin(), der.end())), *thumbprint);
        // An id of its own: the first client's request may still be awaited when the second
        // one's arrives, and a request id that another connection awaits is not forwarded.
        ASSERT_TRUE(client->send_frame(test_client::handshake_request(tls12 ? "t12" : "t13", kParentNonce)));
        EXPECT_TRUE(server->page_receives()) << "tls12=" << tls12;
    }
    auto counted = server->counters.all();
    ASSERT_GE(counted.size(), 2u);
    std::string op = GetParam() == Kind::OpenSsl ? "generate_cert_openssl" : "generate_cert_gnutls";
    EXPECT_EQ(counted[0].name, op + "_attempts");
    EXPECT_EQ(counted[1].name, op + "_successes");
}

TEST_P(DocumentServerTest, RefusedFirstFramesCloseTheConnection) {
    start_serving();
    const std::pair<const char*, std::string> cases[] = {
        {"wrong nonce", test_client::handshake_request("h", "PARENTnonce0123456789abcdefghij?")},
        {"missing nonce", R"({"id":"h","action":"connect","type":"request","data":{"options":{}}})"},
        {"a response", R"({"id":"h","action":"c","type":"response","data":{"status":"success","options":{"nonce":")" +
                           kParentNonce + R"("}}})"},
        {"not a message", "hello"},
        {"empty frame", ""},
    };
    for (const auto& [name, frame] : cases) {
        SCOPED_TRACE(name);
        auto client = FrameClient::connect(GetParam(), server->port());
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send_frame(frame));
        EXPECT_TRUE(client->wait_closed());
    }
    EXPECT_EQ(logs->count("Nonce validation failed"), 5u);
    // None of them reached the page: the next good client's frame is the first text there.
    auto good = handshaken_client("good");
    EXPECT_TRUE(good);
}

TEST_P(DocumentServerTest, RoutesRepliesToTheRequesterAmongThreeClients) {
    start_serving();
    auto a = handshaken_client("ha");
    auto b = handshaken_client("hb");
    auto c = handshaken_client("hc");
    ASSERT_TRUE(a && b && c);
    const std::string req = R"({"id":"q1","action":"get","type":"request","data":{"documentID":"doc-b"}})";
    ASSERT_TRUE(b->send_frame(req));
    EXPECT_EQ(server->page_receives(), req);
    const std::string rep = R"({"id":"q1","action":"get","type":"response","data":{"status":"success","v":"é"}})";
    server->page_sends(rep);
    EXPECT_EQ(b->read_frame(), rep);  // forwarded unchanged once the handshake is complete

    // A page request for doc-b goes to the client that announced it.
    const std::string push = R"({"id":"p1","action":"push","type":"request","data":{"documentID":"doc-b"}})";
    server->page_sends(push);
    EXPECT_EQ(b->read_frame(), push);

    // Everybody else got nothing: a marker sent to each in turn is the next frame they read.
    for (auto* client : {a.get(), c.get()}) {
        const std::string id = client == a.get() ? "ma" : "mc";
        ASSERT_TRUE(client->send_frame(R"({"id":")" + id + R"(","action":"m","type":"request"})"));
        EXPECT_TRUE(server->page_receives());
        server->page_sends(R"({"id":")" + id +
                           R"(","action":"m","type":"response","data":{"status":"failure","data":1}})");
        auto got = client->read_frame();
        ASSERT_TRUE(got);
        EXPECT_NE(got->find(id), std::string::npos);
    }
}

TEST_P(DocumentServerTest, DropAllClosesEveryConnection) {
    start_serving();
    auto a = handshaken_client("ha");
    auto b = handshaken_client("hb");
    ASSERT_TRUE(a && b);
    server->drop_all();
    EXPECT_TRUE(a->wait_closed());
    EXPECT_TRUE(b->wait_closed());
    auto closing = logs->wait_for("Closing TCP connections.");
    ASSERT_TRUE(closing);
    EXPECT_EQ(LogCapture::field(*closing, "connections.count"), "2");
}

TEST_P(DocumentServerTest, OversizedFramesCloseTheConnectionBeforeTheBodyIsRead) {
    start_serving();
    // Before the handshake, 64 KiB is the limit.
    auto first = FrameClient::connect(GetParam(), server->port());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->send_raw(FrameClient::prefix(64 * 1024 + 1)));
    EXPECT_TRUE(first->wait_closed());
    // After it, 64 MiB; the announced body is never sent, so nothing waited for it.
    auto later = handshaken_client("h");
    ASSERT_TRUE(later);
    ASSERT_TRUE(later->send_raw(FrameClient::prefix(64u * 1024 * 1024 + 1)));
    EXPECT_TRUE(later->wait_closed());
    const std::string label = label_of(GetParam());
    ASSERT_TRUE(logs->wait_for(label + " connection error.", 2));
    std::set<std::string> errs;
    for (const auto& r : logs->records())
        if (r.message == label + " connection error.") errs.insert(LogCapture::field(r, "err"));
    EXPECT_EQ(errs, (std::set<std::string>{"frame of 65537 bytes is over the limit of 65536 bytes",
                                           "frame of 67108865 bytes is over the limit of 67108864 bytes"}));
}

TEST_P(DocumentServerTest, ASilentConnectionIsClosedAfterTheFirstFrameTimeLimit) {
    start_serving(std::chrono::milliseconds(200));
    auto silent = FrameClient::connect_raw(server->port());  // for TLS: not even the handshake
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->wait_closed());
    // A client that passes in time stays open past the limit.
    auto good = handshaken_client("h");
    ASSERT_TRUE(good);
    ASSERT_TRUE(good->send_frame(R"({"id":"x","action":"a","type":"request"})"));
    EXPECT_TRUE(server->page_receives());
}

TEST_P(DocumentServerTest, BrokenFramesEndOnlyTheirConnection) {
    start_serving();
    auto good = handshaken_client("h0");
    ASSERT_TRUE(good);
    const std::string label = label_of(GetParam());

    auto truncated = handshaken_client("h1");
    ASSERT_TRUE(truncated);
    ASSERT_TRUE(truncated->send_raw(FrameClient::prefix(10) + "12345"));
    truncated.reset();
    auto error = logs->wait_for(label + " connection error.");
    ASSERT_TRUE(error);
    EXPECT_EQ(LogCapture::field(*error, "err"), "Error while reading json; expected more bytes");

    auto invalid = handshaken_client("h2");
    ASSERT_TRUE(invalid);
    ASSERT_TRUE(invalid->send_frame("\xff\xfe"));
    EXPECT_TRUE(invalid->wait_closed());

    // A length prefix split around an outgoing frame is completed, not started over.
    const std::string rest = R"({"id":"late","action":"a","type":"request"})";
    const std::string prefix = FrameClient::prefix(static_cast<uint32_t>(rest.size()));
    ASSERT_TRUE(good->send_raw(prefix.substr(0, 2)));
    const std::string push = R"({"id":"p","action":"push","type":"request"})";
    server->page_sends(push);
    EXPECT_EQ(good->read_frame(), push);
    ASSERT_TRUE(good->send_raw(prefix.substr(2) + rest));
    EXPECT_EQ(server->page_receives(), rest);
}

// Without a grace time, a connection that has sent nothing has had its time to send from the
// start: no time needs to pass before crowding may close it.
TEST_P(DocumentServerTest, TheOldestConnectionWaitingInTheHandshakeMakesRoomForANewOne) {
    start_serving(std::chrono::seconds(30), std::chrono::milliseconds(0));
    if (GetParam() != Kind::Tcp) {
        ASSERT_TRUE(server->wait_record("cert_thumbprint"));  // taking connections from now on
    }
    std::vector<std::unique_ptr<FrameClient>> idle;
    for (size_t i = 0; i < handshake_slots::kMaxWaiting; ++i) {
        idle.push_back(FrameClient::connect_raw(server->port()));
        ASSERT_TRUE(idle.back());
    }
    // One more, accepted after them, pushes the oldest idle one out long before the first frame's
    // time limit (30 s; the idle client stops waiting for its close after 5 s), and is served.
    auto good = handshaken_client("h");
    ASSERT_TRUE(good);
    EXPECT_TRUE(idle.front()->wait_closed());
    ASSERT_TRUE(good->send_frame(R"({"id":"x","action":"a","type":"request"})"));
    EXPECT_TRUE(server->page_receives());
}

INSTANTIATE_TEST_SUITE_P(Transports, DocumentServerTest, ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         [](const auto& info) { return std::string(test_client::test_name(info.param)); });

TEST(DocumentServerListener, EndsWhenTheParentNeverSendsItsNonce) {
    auto logs = LogCapture::install();
    {
        ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp});
        ASSERT_NE(server.port(), 0);
        server.close_parent_nonce();
        auto ended = logs->wait_for("Error in listener thread");
        ASSERT_TRUE(ended);
        EXPECT_EQ(LogCapture::field(*ended, "err"), "the parent's nonce channel closed without a value");
    }
    support::log::reset();
}

TEST(DocumentServerListener, SurvivesRunningOutOfFileDescriptors) {
    auto logs = LogCapture::install();
    {
        ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp});
        server.send_parent_nonce(kParentNonce);
        auto first = nonce_shown(server, Kind::Tcp, "a");
        ASSERT_TRUE(first);

        auto [starved, transient] = connect_with_no_descriptor_left(server, *logs);
        ASSERT_TRUE(starved);
        ASSERT_TRUE(transient);
        EXPECT_EQ(LogCapture::field(*transient, "err"), std::error_code(EMFILE, std::system_category()).message());

        // With descriptors back, the waiting connection is accepted and served.
        ASSERT_TRUE(starved->send_frame(test_client::handshake_request("b", kParentNonce)));
        EXPECT_EQ(server.page_receives(), test_client::handshake_request("b", kParentNonce));
        EXPECT_EQ(logs->count("Error in listener thread"), 0u);
    }
    support::log::reset();
}

// Over the portable TLS transport, a client's next frame and its last one come close together: the
// last frame and the end of the client's sending side arrive just as the connection asks whether
// the client has ended. Both frames reach the page, and the answer to the last reaches the client.
TEST(DocumentServerListener, PortableTlsReadsALastFrameThatArrivesWithTheClientsEnd) {
    auto logs = LogCapture::install();
    {
        ServerHarness server(DocumentServer{std::nullopt, false, Transport::PortableTls});
        server.send_parent_nonce(kParentNonce);
        auto client = nonce_shown(server, Kind::Gnutls, "h");
        ASSERT_TRUE(client);
        server.page_sends(success_for("h"));
        ASSERT_TRUE(client->read_frame());

        const std::string next = R"({"id":"next","action":"a","type":"request"})";
        const std::string last = R"({"id":"last","action":"a","type":"request"})";
        // The client's session is used by one thread at a time: the action waits until `next` is out.
        std::promise<void> next_sent;
        auto armed = test_support::peer_check_hook::before_next_peer_check(
            [&client, last, sent = next_sent.get_future().share()] {
                EXPECT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
                EXPECT_TRUE(client->send_frame(last));
                EXPECT_TRUE(client->shutdown_sending());
            });
        ASSERT_TRUE(client->send_frame(next));
        next_sent.set_value();
        EXPECT_EQ(server.page_receives(), next);
        EXPECT_TRUE(test_support::peer_check_hook::ran());
        EXPECT_EQ(server.page_receives(), last);
        server.page_sends(success_for("last"));
        EXPECT_EQ(client->read_frame(), success_for("last"));
    }
    support::log::reset();
}

TEST(DocumentServerListener, ClassifiesAcceptErrors) {
    const std::pair<int, AcceptErrorKind> cases[] = {
        {ECONNABORTED, AcceptErrorKind::Retry},
        {EPROTO, AcceptErrorKind::Retry},
        {EMFILE, AcceptErrorKind::OutOfDescriptors},
        {ENFILE, AcceptErrorKind::OutOfDescriptors},
        {ENOBUFS, AcceptErrorKind::BackOff},
        {EBADF, AcceptErrorKind::Fatal},
        {EINVAL, AcceptErrorKind::Fatal},
    };
    for (auto [code, kind] : cases)
        EXPECT_EQ(classify_accept_error(std::error_code(code, std::system_category())), kind) << code;
}

}  // namespace
}  // namespace pellory_host::document_api::document_server

namespace pellory_host::document_api::document_server {
namespace {

TEST(DocumentServerBacklog, AClientOverItsShareIsNotReadUntilThePageTakesItsTexts) {
    auto logs = LogCapture::install();
    constexpr size_t kCap = 4096;
    auto backlog = std::make_shared<backlog::Backlog>(kCap, 1024 * 1024);
    ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp}, backlog);
    server.send_parent_nonce(kParentNonce);
    auto client = FrameClient::connect(Kind::Tcp, server.port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send_frame(test_client::handshake_request("h", kParentNonce)));
    ASSERT_TRUE(server.page_receives());

    // Far more than the cap, while the page takes nothing: the socket buffers hold the rest.
    auto frame = [](int i) {
        return R"({"id":"r)" + std::to_string(i) + R"(","action":"a","type":"request","data":")" +
               std::string(1000, 'x') + R"("})";
    };
    const int kFrames = 200;
    std::string burst;
    for (int i = 0; i < kFrames; ++i) burst += FrameClient::prefix(static_cast<uint32_t>(frame(i).size())) + frame(i);
    ASSERT_TRUE(client->send_raw(burst));

    // Everything arrives in order, and what waits never grows past the cap.
    for (int i = 0; i < kFrames; ++i) {
        auto text = server.page_receives();
        ASSERT_TRUE(text) << i;
        EXPECT_EQ(*text, frame(i));
        EXPECT_LE(backlog->total(), kCap);
    }
    EXPECT_EQ(backlog->total(), 0u);
    server.page_sends(success_for("r0"));
    EXPECT_TRUE(client->read_frame());  // the connection still serves
}

// A first frame that waits for room is still bound by the first frame's time limit: its
// connection closes then, and it never takes room.
TEST(DocumentServerBacklog, AFirstFrameWaitingForRoomIsClosedAtTheTimeLimit) {
    auto logs = LogCapture::install();
    constexpr size_t kTotal = 4096;
    auto backlog = std::make_shared<backlog::Backlog>(1024 * 1024, kTotal);
    DocumentServer config{std::nullopt, false, Transport::Tcp};
    config.first_frame_timeout = std::chrono::milliseconds(300);
    ServerHarness server(config, backlog);
    server.send_parent_nonce(kParentNonce);
    auto holder = FrameClient::connect(Kind::Tcp, server.port());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->send_frame(test_client::handshake_request("h", kParentNonce)));
    ASSERT_TRUE(server.page_receives());
    // The page takes nothing more: this frame holds nearly all the room.
    const std::string full = R"({"id":"f","action":"a","type":"request","data":")" + std::string(4000, 'x') + "\"}";
    ASSERT_TRUE(holder->send_frame(full));
    for (int i = 0; i < 500 && backlog->total() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(backlog->total(), 0u);

    auto late = FrameClient::connect(Kind::Tcp, server.port());
    ASSERT_TRUE(late);
    ASSERT_TRUE(late->send_frame(test_client::handshake_request("late", kParentNonce)));
    EXPECT_TRUE(late->wait_closed());
    auto closed = logs->wait_for("TCP connection error.");
    ASSERT_TRUE(closed);
    EXPECT_EQ(LogCapture::field(*closed, "err"), "no first frame within the time limit");
    EXPECT_EQ(server.page_receives(), full);
    EXPECT_EQ(backlog->total(), 0u);
}

// A body that stops coming closes its connection and gives its room back; one that keeps coming
// is read whole, even when all of it takes longer than the time limit.
TEST(DocumentServerBacklog, ABodyThatStopsComingClosesItsConnectionAndFreesItsRoom) {
    auto logs = LogCapture::install();
    auto backlog = std::make_shared<backlog::Backlog>();
    DocumentServer config{std::nullopt, false, Transport::Tcp};
    config.body_stall_timeout = std::chrono::milliseconds(500);
    ServerHarness server(config, backlog);
    server.send_parent_nonce(kParentNonce);
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (const char* id : {"stalled", "slow"}) {
        clients.push_back(FrameClient::connect(Kind::Tcp, server.port()));
        ASSERT_TRUE(clients.back());
        ASSERT_TRUE(clients.back()->send_frame(test_client::handshake_request(id, kParentNonce)));
        ASSERT_TRUE(server.page_receives());
    }
    auto& stalled = *clients[0];
    auto& slow = *clients[1];
    ASSERT_TRUE(stalled.send_raw(FrameClient::prefix(1024 * 1024) + "{"));
    EXPECT_TRUE(stalled.wait_closed());
    auto closed = logs->wait_for("TCP connection error.");
    ASSERT_TRUE(closed);
    EXPECT_EQ(LogCapture::field(*closed, "err"),
              "the frame's body stopped coming: 1 of its 1048576 bytes arrived, then none within the time limit");
    EXPECT_EQ(backlog->total(), 0u);

    const std::string body =
        R"({"id":"s","action":"a","type":"request","data":")" + std::string(200 * 1024, 's') + "\"}";
    ASSERT_TRUE(slow.send_raw(FrameClient::prefix(static_cast<uint32_t>(body.size()))));
    for (size_t at = 0; at < body.size(); at += 64 * 1024) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_TRUE(slow.send_raw(std::string_view(body).substr(at, 64 * 1024)));
    }
    EXPECT_EQ(server.page_receives(), body);
}

TEST(DocumentServerBacklog, FramesAnnouncedTogetherAreReadOnlyAsFarAsTheTotalCapHoldsThem) {
    auto logs = LogCapture::install();
    constexpr size_t kTotal = 64 * 1024;
    auto backlog = std::make_shared<backlog::Backlog>(1024 * 1024, kTotal);
    ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp}, backlog);
    server.send_parent_nonce(kParentNonce);
    constexpr int kClients = 4;
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto client = FrameClient::connect(Kind::Tcp, server.port());
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send_frame(test_client::handshake_request("h" + std::to_string(i), kParentNonce)));
        ASSERT_TRUE(server.page_receives());
        clients.push_back(std::move(client));
    }
    // Each client announces a frame of 40 KiB: two would pass the total, so while the page takes
    // nothing the server reads one body and holds the others' back, prefix read, body unread.
    auto frame = [](int i) {
        return R"({"id":"big)" + std::to_string(i) + R"(","action":"a","type":"request","data":")" +
               std::string(40 * 1024, 'x') + R"("})";
    };
    for (int i = 0; i < kClients; ++i) ASSERT_TRUE(clients[size_t(i)]->send_frame(frame(i)));
    std::set<std::string> received;
    for (int i = 0; i < kClients; ++i) {
        EXPECT_LE(backlog->total(), backlog::Backlog::cost_of(frame(i).size()));
        auto text = server.page_receives();
        ASSERT_TRUE(text) << i;
        received.insert(*text);
    }
    EXPECT_EQ(received.size(), size_t(kClients));
    EXPECT_EQ(backlog->total(), 0u);
}

// Holds the thread that logs the first record with the given message until the test lets it go.
class HoldingCapture : public LogCapture {
public:
    explicit HoldingCapture(std::string held) : held_(std::move(held)) {}
    void on_record(const support::log::Record& record) override {
        if (record.message == held_ && !holding_.exchange(true)) {
            entered_.set_value();
            released_.wait_for(std::chrono::seconds(10));  // a hang guard
        }
        LogCapture::on_record(record);
    }
    // Whether a thread is held, waiting for one up to 10 s.
    bool holding() { return entered_future_.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
    void release() { release_.set_value(); }

private:
    std::string held_;
    std::atomic<bool> holding_{false};
    std::promise<void> entered_;
    std::shared_future<void> entered_future_ = entered_.get_future().share();
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

// Out of descriptors, one connection is closed for the one the listener cannot accept; while
// that one's descriptor has not come back (its thread is held), no other is closed, however
// often the accept fails meanwhile.
TEST(DocumentServerListener, OutOfDescriptorsOneConnectionMakesRoomForOne) {
    auto logs = std::make_shared<HoldingCapture>("Nonce validation failed");
    support::log::install(nullptr, {logs});
    {
        ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp});
        server.send_parent_nonce(kParentNonce);
        // Each connection goes to the thread serving the fewest, the server's own first: the
        // handshaken ones to the server's, the idle `oldest` and `held` to one connection thread,
        // the idle `next_oldest` to the other.
        auto first = nonce_shown(server, Kind::Tcp, "first");
        auto oldest = FrameClient::connect_raw(server.port());
        auto next_oldest = FrameClient::connect_raw(server.port());
        auto second = nonce_shown(server, Kind::Tcp, "second");  // accepted after the two before it
        auto held = FrameClient::connect_raw(server.port());
        ASSERT_TRUE(first && oldest && next_oldest && second && held);
        // `held` is refused, and its thread is held while it logs why: `oldest`, on that thread,
        // cannot close its socket.
        ASSERT_TRUE(held->send_frame(test_client::handshake_request("held", "wrong")));
        ASSERT_TRUE(logs->holding());

        auto [newcomer, transient] = connect_with_no_descriptor_left(
            server, *logs, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        logs->release();
        ASSERT_TRUE(newcomer);
        ASSERT_TRUE(transient);
        EXPECT_TRUE(oldest->wait_closed());
        const std::string hello = test_client::handshake_request("next_oldest", kParentNonce);
        ASSERT_TRUE(next_oldest->send_frame(hello));
        EXPECT_EQ(server.page_receives(), hello);
        ASSERT_TRUE(logs->wait_for("TCP connection error."));
        auto errors = logs->with_message("TCP connection error.");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(LogCapture::field(errors[0], "err"),
                  "closed to make room: too many connections waiting in the handshake");
    }
    support::log::reset();
}

}  // namespace
}  // namespace pellory_host::document_api::document_server

namespace pellory_host::document_api::document_server {
namespace {

// Before its check, a first frame holds only what has arrived of it, outside the page's room, and
// first frames together no more than their own room: one past it is read no further until room
// comes back.
TEST(DocumentServerBacklog, FirstFramesHoldOnlyWhatArrivedAndTogetherNoMoreThanTheirRoom) {
    auto logs = LogCapture::install();
    auto backlog = std::make_shared<backlog::Backlog>(backlog::kMaxPerConnection, backlog::kMaxTotal,
                                                      backlog::kSmallFramesRoom, /*first_frames_room=*/1000);
    ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp}, backlog);
    server.send_parent_nonce(kParentNonce);
    auto holder = FrameClient::connect(Kind::Tcp, server.port());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->send_raw(FrameClient::prefix(60000) + std::string(900, ' ')));
    for (int i = 0; i < 2500 && backlog->first_frames() < 900; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(backlog->first_frames(), 900u);  // not the 60000 announced
    EXPECT_EQ(backlog->total(), 0u);

    // 900 + 200 would pass the room: this one waits, holding nothing.
    auto waiting = FrameClient::connect(Kind::Tcp, server.port());
    ASSERT_TRUE(waiting);
    const std::string hello = test_client::handshake_request("waiting", kParentNonce);
    ASSERT_GT(hello.size(), 100u);
    ASSERT_TRUE(waiting->send_frame(hello));
    ASSERT_TRUE(logs->wait_for("A first frame waits for room"));
    EXPECT_EQ(backlog->first_frames(), 900u);

    holder.reset();  // its bytes go back, and the waiting frame is read and passed on
    EXPECT_EQ(server.page_receives(), hello);
    for (int i = 0; i < 2500 && backlog->first_frames() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(backlog->first_frames(), 0u);
}

// A client whose first frame has passed its check, and waits for room, is out of reach of the
// crowding that frees descriptors for newcomers: with none left, nobody is closed for the next
// client, which gets in once there are descriptors again; when the page takes what fills the
// room, both first frames reach it.
TEST(DocumentServerBacklog, AClientWhoseNonceHasPassedIsNeverCrowdedOut) {
    auto logs = LogCapture::install();
    {
        auto backlog = std::make_shared<backlog::Backlog>(1024 * 1024, /*max_total=*/4096);
        ServerHarness server(DocumentServer{std::nullopt, false, Transport::Tcp}, backlog);
        server.send_parent_nonce(kParentNonce);
        auto holder = nonce_shown(server, Kind::Tcp, "h");
        ASSERT_TRUE(holder);
        const std::string full = R"({"id":"f","action":"a","type":"request","data":")" + std::string(4000, 'x') + "\"}";
        ASSERT_TRUE(holder->send_frame(full));
        for (int i = 0; i < 2500 && backlog->total() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GT(backlog->total(), 0u);

        auto waiting = FrameClient::connect(Kind::Tcp, server.port());
        ASSERT_TRUE(waiting);
        const std::string hello = test_client::handshake_request("waiting", kParentNonce);
        ASSERT_TRUE(waiting->send_frame(hello));
        ASSERT_TRUE(logs->wait_for("A frame waits for room"));  // checked, then waiting

        auto [newcomer, transient] = connect_with_no_descriptor_left(server, *logs);
        ASSERT_TRUE(newcomer);
        ASSERT_TRUE(transient);

        const std::string newcomer_hello = test_client::handshake_request("newcomer", kParentNonce);
        ASSERT_TRUE(newcomer->send_frame(newcomer_hello));
        EXPECT_EQ(server.page_receives(), full);
        std::set<std::string> first_frames;
        for (int i = 0; i < 2; ++i)
            if (auto text = server.page_receives()) first_frames.insert(*text);
        EXPECT_EQ(first_frames, (std::set<std::string>{hello, newcomer_hello}));
        server.page_sends(success_for("waiting"));
        EXPECT_TRUE(waiting->read_frame());
        EXPECT_EQ(logs->count("TCP connection error."), 0u);
    }
    support::log::reset();
}

// A connection thread in the middle of its work when the server goes (a client's connection
// that ends as the server goes: its route's end wakes the router) posts to the runtime that
// serves the listener and the routes, and what it holds keeps the threads. The teardown waits
// for that work, so the post finds the runtime still there.
TEST(DocumentServerTeardown, WorkUnderWayOnAConnectionThreadEndsBeforeTheRuntimeItPostsToGoes) {
    auto logs = LogCapture::install();
    DocumentServer config;
    config.transport = transport_of(Kind::Tcp);
    auto server = std::make_unique<ServerHarness>(config);
    ASSERT_NE(server->port(), 0);
    auto threads = server->connection_threads();
    auto own = threads->take();  // the runtime's own thread
    auto beside = threads->take();
    ASSERT_FALSE(beside.executor == own.executor);
    std::promise<void> entered;
    std::promise<void> go;
    auto released = go.get_future();
    std::atomic<bool> finished{false};
    asio::post(beside.executor, [&, keep = std::move(threads), runtime = asio::make_strand(own.executor)] {
        entered.set_value();
        released.wait();
        asio::post(runtime, [] {});
        finished = true;
    });
    entered.get_future().wait();

    std::atomic<bool> gone{false};
    bool finished_when_gone = false;
    std::thread owner([&] {
        server.reset();
        finished_when_gone = finished.load();
        gone = true;
    });
    // A teardown that did not wait for the connection thread would be over well before this.
    for (int i = 0; i < 100 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(gone);
    go.set_value();
    owner.join();
    EXPECT_TRUE(finished_when_gone);
    support::log::reset();
}

}  // namespace
}  // namespace pellory_host::document_api::document_server
