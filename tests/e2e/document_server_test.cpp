// Companion clients and the page meeting through the built host: the parent's records, the
// nonce handshake over each transport, routing between clients and the page, and a change of
// the page's worker.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"

namespace {

using Json = nlohmann::json;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;

const std::string kParentNonce = "Parent0nce!Parent0nce!Parent0nce";

std::string sha256_hex(const std::vector<unsigned char>& der) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der.data(), der.size(), digest);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 0xF]);
    }
    return out;
}

// A client that has passed the handshake, checked at each step: the page got its first request
// unchanged and its answer reached the client with the server's nonce in it.
std::unique_ptr<FrameClient> checked_client(e2e::CompanionHost& host, const std::string& handshake_id,
                                            const std::string& document = "") {
    auto call = host.poll();
    auto c = FrameClient::connect(host.transport(), host.port());
    if (!c) return nullptr;
    const std::string hello = test_client::handshake_request(handshake_id, kParentNonce, document);
    EXPECT_TRUE(c->send_frame(hello));
    EXPECT_EQ(host.polled(call), hello);
    host.page_sends(R"({"id":")" + handshake_id +
                    R"(","action":"connect","type":"response","data":{"status":"success","data":{"documentID":"d"}}})");
    auto reply = c->read_frame();
    EXPECT_TRUE(reply);
    if (!reply) return nullptr;
    EXPECT_EQ(
        *reply,
        R"({"id":")" + handshake_id +
            R"(","action":"connect","type":"response","data":{"status":"success","data":{"documentID":"d","options":{"nonce":")" +
            host.server_nonce() + R"("}}}})");
    return c;
}

// The host started by the test as its parent, with the test playing its page.
struct Host : e2e::CompanionHost {
    explicit Host(Kind transport, Env env = {}) : CompanionHost(transport, kParentNonce, std::move(env)) {}
};

class DocumentServerE2E : public ::testing::TestWithParam<Kind> {};

TEST_P(DocumentServerE2E, ACompanionPassesTheHandshakeAndTalksToThePage) {
    Host host(GetParam());
    ASSERT_EQ(host.announce(), "");
    auto client = checked_client(host, "hello");
    ASSERT_TRUE(client);
    if (GetParam() != Kind::Tcp) {
        EXPECT_EQ(host.thumbprint().size(), 64u);
        EXPECT_EQ(sha256_hex(client->peer_certificate_der()), host.thumbprint());
    }
    // After the handshake, frames pass unchanged both ways.
    const std::string ask = R"({"id":"2","action":"get","type":"request","data":{"k":[1, 2]}})";
    auto call = host.poll();
    ASSERT_TRUE(client->send_frame(ask));
    EXPECT_EQ(host.polled(call), ask);
    const std::string tell = R"({"id":"2","action":"get","type":"response","data":{"status":"success","z":1,"a":"é"}})";
    host.page_sends(tell);
    EXPECT_EQ(client->read_frame(), tell);

    // A message of many TLS records and many page-channel reads passes intact both ways.
    std::string filler;
    for (int i = 0; filler.size() < (1u << 20); ++i) filler += std::to_string(i) + ",";
    const std::string big_ask = R"({"id":"3","action":"put","type":"request","data":{"k":")" + filler + "\"}}";
    call = host.poll();
    ASSERT_TRUE(client->send_frame(big_ask));
    EXPECT_TRUE(host.polled(call) == big_ask);  // no megabyte-long failure text
    const std::string big_tell =
        R"({"id":"3","action":"put","type":"response","data":{"status":"success","k":")" + filler + "\"}}";
    host.page_sends(big_tell);
    EXPECT_TRUE(client->read_frame() == big_tell);

    // The end of standard input ends the host; the parent saw no other record (none for TCP).
    host.process().close_stdin();
    auto rest = host.process().read_stdout_all();
    ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, "");
    auto status = host.process().wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, DocumentServerE2E, ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         [](const auto& info) { return std::string(test_client::test_name(info.param)); });

TEST(DocumentServerE2E, RefusedFirstFramesCloseTheConnectionAndNeverReachThePage) {
    Host host(Kind::Tcp);
    ASSERT_EQ(host.announce(), "");
    const std::string frames[] = {
        R"({"id":"1","action":"connect","type":"request","data":{"options":{"nonce":"Parent0nce!Parent0nce!Parent0ncE"}}})",
        R"({"id":"1","action":"connect","type":"request","data":{"options":{}}})",
        R"({"id":"1","action":"connect","type":"response","data":{"status":"success","options":{"nonce":")" +
            kParentNonce + R"("}}})",
    };
    auto call = host.poll();
    for (const auto& frame : frames) {
        auto client = FrameClient::connect(Kind::Tcp, host.port());
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send_frame(frame));
        EXPECT_TRUE(client->wait_closed()) << frame;
    }
    // The page's waiting call gets the first good client's text, not one of the refused ones.
    auto good = FrameClient::connect(Kind::Tcp, host.port());
    const std::string hello = test_client::handshake_request("ok", kParentNonce);
    ASSERT_TRUE(good->send_frame(hello));
    EXPECT_EQ(host.polled(call), hello);
}

TEST(DocumentServerE2E, RepliesReachTheirRequesterAndDocumentsTheirAnnouncer) {
    Host host(Kind::Tcp);
    ASSERT_EQ(host.announce(), "");
    auto a = checked_client(host, "ha");
    auto b = checked_client(host, "hb", "doc-b");
    auto c = checked_client(host, "hc");
    ASSERT_TRUE(a && b && c);

    const std::string ask = R"({"id":"q","action":"get","type":"request"})";
    auto call = host.poll();
    ASSERT_TRUE(c->send_frame(ask));
    EXPECT_EQ(host.polled(call), ask);
    const std::string answer = R"({"id":"q","action":"get","type":"response","data":{"status":"failure","data":"no"}})";
    host.page_sends(answer);
    EXPECT_EQ(c->read_frame(), answer);

    const std::string push = R"({"id":"p","action":"push","type":"request","data":{"documentID":"doc-b"}})";
    host.page_sends(push);
    EXPECT_EQ(b->read_frame(), push);

    // Neither a nor b received c's answer, nor a the push: each one's next frame is its own marker.
    for (auto* client : {a.get(), b.get()}) {
        const std::string id = client == a.get() ? "ma" : "mb";
        auto marker_call = host.poll();
        ASSERT_TRUE(client->send_frame(R"({"id":")" + id + R"(","action":"m","type":"request"})"));
        ASSERT_TRUE(host.polled(marker_call));
        const std::string reply =
            R"({"id":")" + id + R"(","action":"m","type":"response","data":{"status":"success"}})";
        host.page_sends(reply);
        EXPECT_EQ(client->read_frame(), reply);
    }
}

// Texts that the host's reader refuses but the page's own JSON reading takes: each reaches the
// page unchanged, and the page's answer (its id written as JavaScript writes it: a lone surrogate
// as its lower-case escape, the later of two ids) comes back to the client that asked, and to no
// other; a page request for a documentID so announced goes to its announcer. With one client the
// answer would otherwise find no route; with two, the other client, the first connection the
// host knows, would get it.
TEST(DocumentServerE2E, TextsOnlyThePageCanReadReachItAndTheirAnswersComeBackToTheAsker) {
    struct Case {
        const char* what;
        std::string text;           // the client's request
        std::string page_id;        // its id as the page writes it, quotes included
        std::string document = "";  // a documentID the page then asks the client about, as written
    };
    const std::string deep130 = std::string(130, '[') + std::string(130, ']');
    std::string nested1000;
    for (int i = 0; i < 1000; ++i) nested1000 += R"({"a":)";
    nested1000 += "1" + std::string(1000, '}');
    const auto req = [](const std::string& id, const std::string& rest) {
        return R"({"id":)" + id + R"(,"action":"get","type":"request")" + rest + "}";
    };
    const std::vector<Case> cases = {
        {"a lone surrogate in the data", req(R"("s1")", R"(,"data":{"text":"cut \ud800"})"), R"("s1")"},
        {"a lone surrogate in a key of the data", req(R"("s2")", R"(,"data":{"\udc00k":1})"), R"("s2")"},
        {"a lone surrogate in the action", R"({"id":"s3","action":"get\ud800","type":"request"})", R"("s3")"},
        {"a pair split across two members", req(R"("s4")", R"(,"data":{"a":"x\ud83d","b":"\ude00y"})"), R"("s4")"},
        {"a lone surrogate in a top-level key", req(R"("s5")", R"(,"\ud800":1)"), R"("s5")"},
        {"a lone surrogate in the id, upper case", req(R"("\uD800s6")", ""), R"("\ud800s6")"},
        {"a lone surrogate in the documentID", req(R"("s7")", R"(,"data":{"documentID":"doc\uDFFF"})"), R"("s7")",
         R"("doc\udfff")"},
        {"a lone surrogate and deep nesting",
         req(R"("s8")", R"(,"data":[")" + std::string("\\ud800\",") + deep130 + "]"), R"("s8")"},
        {"a lone surrogate and a repeated id", R"({"id":"r0","id":"\ud800r1","action":"get","type":"request"})",
         R"("\ud800r1")"},
        {"nesting 130 levels deep", req(R"("n1")", R"(,"data":)" + deep130), R"("n1")"},
        {"nesting 1000 levels deep", req(R"("n2")", R"(,"data":)" + nested1000), R"("n2")"},
        {"the id twice, the same", R"({"id":"d1","id":"d1","action":"get","type":"request"})", R"("d1")"},
        {"the id twice, two values", R"({"id":"d0","id":"d2","action":"get","type":"request"})", R"("d2")"},
        {"the type twice", R"({"id":"t1","action":"get","type":"request","type":"request"})", R"("t1")"},
        {"the data twice", req(R"("t2")", R"(,"data":{"documentID":"no"},"data":{"documentID":"dd"})"), R"("t2")",
         R"("dd")"},
        {"the action twice", R"({"id":"t3","action":"get","action":"put","type":"request"})", R"("t3")"},
        {"a number past the floating-point range", req(R"("f1")", R"(,"data":{"n":1e400})"), R"("f1")"},
    };
    for (const bool two_clients : {false, true}) {
        SCOPED_TRACE(two_clients ? "two clients" : "one client");
        Host host(Kind::Tcp);
        ASSERT_EQ(host.announce(), "");
        // The other client connects first: the host's any-connection choice falls on it.
        std::unique_ptr<FrameClient> other = two_clients ? checked_client(host, "other") : nullptr;
        auto asker = checked_client(host, "asker");
        ASSERT_TRUE(asker && (other || !two_clients));
        asker->set_timeout(5000);
        int n = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            auto call = host.poll();
            ASSERT_TRUE(asker->send_frame(c.text));
            EXPECT_EQ(host.polled(call, 5s), c.text);
            const std::string answer =
                R"({"id":)" + c.page_id + R"(,"action":"get","type":"response","data":{"status":"success"}})";
            host.page_sends(answer);
            EXPECT_EQ(asker->read_frame(), answer);
            if (c.document.empty()) continue;
            const std::string ask = R"({"id":"p)" + std::to_string(++n) +
                                    R"(","action":"getDocumentText","type":"request","data":{"documentID":)" +
                                    c.document + "}}";
            host.page_sends(ask);
            EXPECT_EQ(asker->read_frame(), ask);
        }
        if (!other) continue;
        // Nothing of the asker's reached the other client: its next frame is its own marker's answer.
        auto call = host.poll();
        ASSERT_TRUE(other->send_frame(R"({"id":"mo","action":"m","type":"request"})"));
        ASSERT_TRUE(host.polled(call));
        const std::string reply = R"({"id":"mo","action":"m","type":"response","data":{"status":"success"}})";
        host.page_sends(reply);
        EXPECT_EQ(other->read_frame(), reply);
    }
}

// Over every transport, the clients that a new worker drops see their connection end at once
// (each read gives up after 5 s, so a close that does not reach the client fails the test).
TEST_P(DocumentServerE2E, ANewWorkerClosesEveryConnection) {
    Host host(GetParam());
    ASSERT_EQ(host.announce(), "");
    auto a = checked_client(host, "ha");
    auto b = checked_client(host, "hb");
    ASSERT_TRUE(a && b);
    auto old_call = host.poll("w1");
    auto new_call = host.poll("w2");
    auto cancelled = host.polled_answer(old_call);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ((*cancelled)["status"], "error");
    EXPECT_EQ((*cancelled)["error"], "Operation was cancelled by a new call");
    EXPECT_TRUE(a->wait_closed());
    EXPECT_TRUE(b->wait_closed());
    // A new client reaches the new worker.
    auto fresh = FrameClient::connect(GetParam(), host.port());
    ASSERT_TRUE(fresh);
    const std::string hello = test_client::handshake_request("again", kParentNonce);
    ASSERT_TRUE(fresh->send_frame(hello));
    EXPECT_EQ(host.polled(new_call), hello);
}

// The pages of the application in every window reach the parent and the clients; a page of any
// other origin reaches neither, and the host records its first refused event only.
TEST(DocumentServerE2E, EveryPageOfTheApplicationAndNoOtherReachesTheParentAndTheClients) {
    Host host(Kind::Tcp, {{"PELLORY_LOG_TEXT", "1"}});
    ASSERT_EQ(host.announce(), "");
    auto client = checked_client(host, "hello");
    ASSERT_TRUE(client);
    auto made = host.main().call(
        "plugin:webview|create_webview_window",
        {{"options", {{"label", "w-1"}, {"url", "vellorane://localhost/index.html?id=w-1"}, {"visible", false}}}});
    ASSERT_TRUE(made);
    ASSERT_EQ((*made)["status"], "ok") << *made;
    auto other = host.pages().accept_label("w-1");
    ASSERT_TRUE(other);
    other->read_load();

    struct Case {
        e2e::PageConnection* page;
        std::string origin;
        bool delivered;
    };
    const std::vector<Case> cases{
        {&host.main(), "vellorane://localhost", true},
        {other.get(), "vellorane://localhost", true},
        {&host.main(), "https://evil.example", false},
        {other.get(), "https://evil.example", false},
        {&host.main(), "", false},
        {other.get(), "vellorane://localhost.evil.example", false},
        {other.get(), "null", false},
        {&host.main(), "vellorane://localhost", true},
        {other.get(), "vellorane://localhost", true},
    };
    std::vector<std::string> lines, requests;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        ASSERT_TRUE(cases[i].page->emit("line-for-stdout", "line " + id, cases[i].origin));
        const std::string request = R"({"id":")" + id + R"(","action":"a","type":"request"})";
        ASSERT_TRUE(cases[i].page->emit("message-for-tcp-socket", request, cases[i].origin));
        if (cases[i].delivered) {
            lines.push_back("line " + id);
            requests.push_back(request);
        }
    }
    // The parent and the client got what the application's pages sent (each page's in its order)
    // and nothing else.
    std::vector<std::string> got_lines, got_requests;
    for (size_t i = 0; i < lines.size(); ++i) got_lines.push_back(host.process().read_stdout_line().value_or(""));
    for (size_t i = 0; i < requests.size(); ++i) got_requests.push_back(client->read_frame().value_or(""));
    for (auto* list : {&lines, &requests, &got_lines, &got_requests}) std::sort(list->begin(), list->end());
    EXPECT_EQ(got_lines, lines);
    EXPECT_EQ(got_requests, requests);

    // Each page's events are read in order on its own channel, and each page's last one was
    // delivered: the host has read every event of both pages. Both refusal records are awaited,
    // then the end of input ends the host, and what it wrote after them holds no other.
    const std::string refusing = "Refusing the events of a page";
    std::vector<std::string> refused;  // the label of each record
    while (refused.size() < 2) {
        auto record = host.process().read_stderr_matching(
            [&](const std::string& line) { return line.find(refusing) != std::string::npos; });
        ASSERT_TRUE(record) << "one record for each of the two pages; records for "
                            << ::testing::PrintToString(refused);
        const size_t at = record->find("label=");
        refused.push_back(at == std::string::npos ? *record : record->substr(at + 6, record->find(' ', at) - at - 6));
    }
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(refused, (std::vector<std::string>{"main", "w-1"}));
    host.process().close_stdin();
    EXPECT_EQ(host.process().read_stdout_all(), "");
    auto log = host.process().read_stderr_all();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->find(refusing), std::string::npos) << "one record for each of the two pages:\n" << *log;
}

}  // namespace
