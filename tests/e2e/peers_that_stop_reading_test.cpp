// Peers of the host that stop reading what it sends them (a page, the parent's standard output
// and standard error, a companion client) or that send more than it may hold (clients that
// announce large frames together or flood tiny ones, an over-long desktop line, a page's flood of
// calls). Each costs the host bounded memory, nothing is lost without a record of it (a page slow
// to read still gets a client's largest message), and the host still ends when its standard
// input does.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/desktop_channel.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_flood.h"
#include "e2e/support/page_host.h"
#include "e2e/support/process_memory.h"

namespace {

using nlohmann::json;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;

const std::string kParentNonce = "StopReadingParentNonce0123456789";
constexpr size_t kMiB = 1024 * 1024;

// The host with its pages played on a page channel and, when asked, its log on standard error.
struct Host {
    e2e::PageChannel pages;
    std::unique_ptr<e2e::HostProcess> process;
    std::unique_ptr<e2e::PageConnection> main;
    uint16_t port = 0;
    size_t idle_mib = 0;  // resident once started
    Kind transport = Kind::Tcp;

    explicit Host(std::vector<std::string> args, bool log_text = true,
                  std::vector<std::pair<std::string, std::string>> env = {}) {
        auto options = e2e::page_host_options(pages, std::move(args));
        if (log_text) options.env.emplace_back("PELLORY_LOG_TEXT", "1");
        for (auto& e : env) options.env.push_back(std::move(e));
        process = std::make_unique<e2e::HostProcess>(std::move(options));
        main = pages.accept_label("main");
        if (main) main->read_load();
        idle_mib = e2e::resident_mib(process->pid()).value_or(0);
    }

    // Reads the three announcements and hands over the parent's nonce (plain TCP).
    bool announce() {
        for (int i = 0; i < 3; ++i) {
            auto line = process->read_stdout_line();
            if (!line) return false;
            auto record = json::parse(*line, nullptr, false);
            if (record.is_object() && record["type"] == "port")
                port = uint16_t(std::stoi(record["value"].get<std::string>()));
        }
        return port != 0 && process->write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n");
    }

    // A client that has passed the handshake: the page took its first request and answered it.
    std::unique_ptr<FrameClient> client(const std::string& id, int timeout_ms = 5000) {
        auto poll = main->invoke("get_message_for_webview", {{"workerId", "w1"}});
        auto c = FrameClient::connect(transport, port, timeout_ms);
        if (!c || !c->send_frame(test_client::handshake_request(id, kParentNonce))) return nullptr;
        auto answer = main->await_answer(poll);
        if (!answer || (*answer)["status"] != "ok") return nullptr;
        main->emit(
            "message-for-tcp-socket",
            R"({"id":")" + id + R"(","action":"connect","type":"response","data":{"status":"success","data":{}}})");
        return c->read_frame() ? std::move(c) : nullptr;
    }

    // How far the host has grown beyond its idle size at its peak.
    size_t peak_growth_mib() const {
        size_t peak = e2e::peak_resident_mib(process->pid()).value_or(0);
        return peak > idle_mib ? peak - idle_mib : 0;
    }

    // A hang guard, not a deadline: under the address sanitizer on two busy cores a flooding page
    // takes over 20 s to fill its bound.
    std::optional<std::string> stderr_line_with(const std::string& text) {
        return process->read_stderr_matching([&](const std::string& l) { return l.find(text) != std::string::npos; },
                                             std::chrono::seconds(90));
    }

    void ends_with_its_input() {
        process->close_stdin();
        e2e::expect_exit_zero(*process);
    }
};

}  // namespace

TEST(PeersThatStopReading, APageThatStopsReadingIsDroppedWithinItsBound) {
    Host host({"--transport", "tcp"});
    ASSERT_TRUE(host.main);
    // The page listens to an event of its own, stops reading, and emits it again and again: every
    // emit comes back to it and waits for it.
    ASSERT_TRUE(host.main->call("plugin:event|listen", {{"event", "echo"}, {"handler", 1}}));
    const std::string payload(kMiB, 'e');
    constexpr int kEmits = 400;
    int emitted = 0;
    while (emitted < kEmits && host.main->emit("echo", payload)) ++emitted;  // fails once the host drops it
    // The host gave the page up: the page reads what was on its way, then its end.
    int echoes = 0;
    while (auto line = host.main->read_text(10000ms)) echoes += line->find("\"echo\"") != std::string::npos;
    EXPECT_LT(echoes, kEmits);
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(64 + 128));
    EXPECT_TRUE(host.stderr_line_with("The page does not read what the host sends"));
    host.ends_with_its_input();
}

TEST(PeersThatStopReading, APageThatCallsAndNeverReadsIsDroppedWithinItsBoundAndItsMemoryGoesBack) {
    Host host({"--transport", "tcp"});
    ASSERT_TRUE(host.main);
    // Thousands of small answers wait for the page: what each costs counts, not only its bytes.
    std::atomic<bool> stop{false};
    std::thread flood([&] { e2e::flood_calls(*host.main, stop); });  // ends once the host drops the page
    auto dropped = host.stderr_line_with("The page does not read what the host sends");
    stop = true;
    flood.join();
    EXPECT_TRUE(dropped);
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(150));
    // What was held for the page is given back (the address sanitizer's allocator keeps freed
    // memory in its quarantine, so only the plain build can tell).
    if (!e2e::kAddressSanitized) {
        size_t now = 0;
        for (auto deadline = std::chrono::steady_clock::now() + e2e::kHangGuard;
             std::chrono::steady_clock::now() < deadline;) {
            now = e2e::resident_mib(host.process->pid()).value_or(0);
            if (now <= host.idle_mib + 48) break;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_LE(now, host.idle_mib + 48) << "idle " << host.idle_mib;
    }
    host.ends_with_its_input();
}

// The page reads every answer, but calls faster than the host's main thread answers: the host
// reads its calls only as fast as it answers them, and its standard input's end still ends it at once.
TEST(PeersThatStopReading, APageThatFloodsCallsIsReadOnlyAsFastAsItIsAnsweredAndTheHostStillExits) {
    Host host({"--transport", "tcp"}, false);
    ASSERT_TRUE(host.main);
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread reader([&] {
        while (host.main->read_text(10000ms)) ++answers;
    });
    std::thread flood([&] { e2e::flood_calls(*host.main, stop); });
    std::this_thread::sleep_for(15s);
    const size_t growth = host.peak_growth_mib();
    const int answered = answers;
    // The flood goes on while the parent ends standard input.
    const auto closed_at = std::chrono::steady_clock::now();
    host.process->close_stdin();
    auto status = host.process->wait(30000ms);  // a hang guard
    const auto took = std::chrono::steady_clock::now() - closed_at;
    stop = true;
    flood.join();
    reader.join();
    EXPECT_GT(answered, 0);
    EXPECT_LE(growth, e2e::growth_bound_mib(150));
    ASSERT_TRUE(status);
    EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// A page that was slow to read (lines for it still wait in the host) takes a client's largest
// message all the same: the answer to its call joins what waits, whatever its size, and the
// page's own line with the client's answer, twice as long once escaped, is read. (The answer,
// built while the page reads again, may find the lines gone; the page link's own test,
// ShellPageLink, holds a line under way while a larger one joins.)
TEST(PeersThatStopReading, AClientsLargestMessageReachesAPageThatWasSlowToRead) {
    Host host({"--transport", "tcp"});
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.announce());
    auto client = host.client("large", 30000);
    ASSERT_TRUE(client);
    // Forty small echo requests, then one whose text of quotes (40 MiB) doubles in the answer to
    // the poll, then one more.
    constexpr int kSmall = 40;
    constexpr size_t kQuotes = 20 * kMiB;
    auto request = [](const std::string& id, const std::string& data) {
        return json{{"id", id}, {"type", "request"}, {"action", "echo"}, {"data", data}}.dump();
    };
    for (int i = 0; i < kSmall; ++i) ASSERT_TRUE(client->send_frame(request("s" + std::to_string(i), "small")));
    const std::string large = request("large", std::string(kQuotes, '"'));
    ASSERT_TRUE(client->send_frame(large));
    ASSERT_TRUE(client->send_frame(request("after", "after")));

    // The page takes each message and answers it as the front end would.
    auto relay_one = [&](bool slow) -> std::optional<std::string> {
        if (slow) {
            // Lines the page asked for wait in the host before the answer to its poll: events it
            // listens to, which the main thread sends back. Each is larger than the socket holds,
            // so once the first has begun to arrive, the rest of it waits in the host.
            for (int i = 0; i < 8; ++i)
                if (!host.main->emit("slow", std::string(kMiB, 'n'))) return std::nullopt;
            auto arriving = host.main->peek(64, 30000ms);  // a hang guard
            if (!arriving || arriving->find(R"("event":"slow")") == std::string::npos) {
                ADD_FAILURE() << "the page's events never came back: " << arriving.value_or("nothing");
                return std::nullopt;
            }
        }
        const int64_t poll = host.main->invoke("get_message_for_webview", {{"workerId", "w1"}});
        auto answer = host.main->await_answer(poll, 60000ms);
        if (!answer || (*answer)["status"] != "ok") return std::nullopt;
        std::string text = (*answer)["data"];
        auto message = json::parse(text);
        message["type"] = "response";
        message["data"] = {{"status", "success"}, {"data", message["data"]}};
        if (!host.main->emit("message-for-tcp-socket", message.dump())) return std::nullopt;
        return text;
    };
    for (int i = 0; i < kSmall; ++i) ASSERT_TRUE(relay_one(false)) << i;
    ASSERT_TRUE(host.main->call("plugin:event|listen", {{"event", "slow"}, {"handler", 1}}));
    auto taken = relay_one(true);
    ASSERT_TRUE(taken) << "the page lost the large message";
    EXPECT_EQ(*taken, large);
    ASSERT_TRUE(relay_one(false));

    client->set_timeout(60000);
    for (int i = 0; i < kSmall; ++i) {
        auto frame = client->read_frame();
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(json::parse(*frame)["id"], "s" + std::to_string(i));
    }
    auto frame = client->read_frame();
    ASSERT_TRUE(frame) << "the large answer never came";
    auto answer = json::parse(*frame);
    EXPECT_EQ(answer["id"], "large");
    EXPECT_TRUE(answer["data"]["data"] == std::string(kQuotes, '"')) << "the large answer is not whole";
    frame = client->read_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(json::parse(*frame)["id"], "after");
    host.ends_with_its_input();
}

TEST(PeersThatStopReading, AParentThatDoesNotReadStandardOutputLosesPageLinesButNoRecord) {
    Host host({});  // TLS: the thumbprint record comes once the parent's nonce is in
    ASSERT_TRUE(host.main);
    constexpr int kLines = 200;  // three times the bound
    const std::string line(kMiB, 'o');
    for (int i = 0; i < kLines; ++i) ASSERT_TRUE(host.main->emit("line-for-stdout", std::to_string(i) + line));
    ASSERT_TRUE(host.main->call("get_platform_type"));  // the host has read every line
    ASSERT_TRUE(host.process->write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n"));
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(64 + 64));

    // The parent reads again: its records, and the page lines kept, whole and in order; once it
    // has read up, the host's log says how many were dropped.
    std::vector<std::string> records;
    int kept = 0, last = -1;
    std::optional<int> dropped;
    while (!dropped || records.size() < 4 || kept + *dropped < kLines) {
        auto got = host.process->read_stdout_line(20000ms);
        ASSERT_TRUE(got) << "records " << records.size() << ", page lines " << kept;
        auto record = json::parse(*got, nullptr, false);
        if (record.is_object()) {
            records.push_back(record["type"]);
        } else {
            int n = std::stoi(got->substr(0, got->size() - line.size()));
            ASSERT_EQ(*got, std::to_string(n) + line);
            EXPECT_GT(n, last);
            last = n;
            ++kept;
        }
        if (!dropped && kept > 0) {
            auto report =
                host.stderr_line_with("Page lines were dropped while the parent did not read standard output");
            ASSERT_TRUE(report);
            dropped = std::stoi(report->substr(report->find("dropped=") + 8));
        }
    }
    EXPECT_EQ(records, (std::vector<std::string>{"port", "log", "nonce", "cert_thumbprint"}));
    EXPECT_EQ(kept + *dropped, kLines);
    EXPECT_GT(*dropped, 0);
    host.ends_with_its_input();
}

TEST(PeersThatStopReading, AParentThatDoesNotReadStandardErrorHoldsNoThreadUp) {
    Host host({"--transport", "tcp"});
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.announce());
    // Far more log text than the pipe holds; every call is still answered.
    const std::string text(8192, 'l');
    for (int i = 0; i < 400; ++i) {
        auto answer = host.main->call("write_log", {{"message", {{"level", "info"}, {"text", text}}}});
        ASSERT_TRUE(answer && (*answer)["status"] == "ok") << i;
    }
    // Companion handshakes still reach the page.
    ASSERT_TRUE(host.client("after-the-flood"));
    // Once the parent reads again, the next record comes after a note of how many were dropped.
    std::optional<std::string> note;
    for (int i = 0; i < 50 && !note; ++i) {
        ASSERT_TRUE(host.main->call("write_log", {{"message", {{"level", "info"}, {"text", "read again"}}}}));
        note = host.process->read_stderr_matching(
            [](const std::string& l) { return l.rfind("[standard error was not read: ", 0) == 0; }, 200ms);
    }
    EXPECT_TRUE(note);
    host.ends_with_its_input();
}

// Over every transport: a cut may end the stream inside a TLS record, which the client takes as
// the end all the same.
class ClientThatDoesNotRead : public ::testing::TestWithParam<Kind> {};

TEST_P(ClientThatDoesNotRead, IsClosedWithinItsBound) {
    Host host({"--transport", test_client::kind_name(GetParam())});
    host.transport = GetParam();
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.announce());
    auto client = host.client("silent");
    ASSERT_TRUE(client);
    // The page sends the client far more than it reads (which is nothing).
    const std::string filler(kMiB, 'c');
    constexpr int kMessages = 300;
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_TRUE(host.main->emit(
            "message-for-tcp-socket",
            R"({"id":"push)" + std::to_string(i) + R"(","action":"push","type":"request","data":")" + filler + "\"}"));
    }
    ASSERT_TRUE(host.main->call("get_platform_type"));
    EXPECT_TRUE(host.stderr_line_with("Closing a connection whose client does not read what is sent to it."));
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(128 + 64));
    // The client finds what was on its way, then the end of its connection.
    int frames = 0;
    while (client->read_frame()) ++frames;
    EXPECT_FALSE(client->timed_out());
    EXPECT_LT(frames, kMessages);
    // Other clients are served as before.
    EXPECT_TRUE(host.client("next"));
    host.ends_with_its_input();
}

INSTANTIATE_TEST_SUITE_P(PeersThatStopReading, ClientThatDoesNotRead,
                         ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         [](const auto& info) { return std::string(test_client::test_name(info.param)); });

TEST(PeersThatStopReading, ClientsAnnouncingLargeFramesTogetherAreReadOnlyWithinTheTotalCap) {
    Host host({"--transport", "tcp"}, false);
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.announce());
    // Sixteen clients each send one 60 MiB frame while the page takes nothing: the host reads
    // only as many bodies as its total cap (512 MiB) holds; the others wait, body unread.
    constexpr int kClients = 16;
    constexpr int kAdmitted = 512 / 60;
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto c = host.client("big" + std::to_string(i), 30000);
        ASSERT_TRUE(c) << i;
        clients.push_back(std::move(c));
    }
    const std::string body =
        R"({"id":"b","action":"a","type":"request","data":")" + std::string(60 * kMiB - 60, 'b') + "\"}";
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    for (auto& c : clients) {
        senders.emplace_back([&, client = c.get()] {
            if (client->send_frame(body)) ++sent;
        });
    }
    for (auto deadline = std::chrono::steady_clock::now() + 60s; sent < kAdmitted;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << sent << " frames were read";
        std::this_thread::sleep_for(20ms);
    }
    // The peak of what the process holds, the allocator's free pages included: bodies read on
    // several worker threads at once must not leave pages resident in each thread's arena (they
    // did, 150 to 250 MiB beyond the bodies, before large blocks were mapped apart).
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(512 + 128));
    host.ends_with_its_input();  // the senders still waiting fail as the host's sockets close
    for (auto& t : senders) t.join();
    EXPECT_LT(sent, kClients);
}

// A client that sends the smallest frames, as fast as it can, while the page takes none: each
// waiting text counts at what it costs the host, not at its one byte, so the host stops reading
// from the client at its bound (128 MiB of cost, about 1.4 million such texts) and holds what it
// read, in order, for the page.
TEST(PeersThatStopReading, AClientFloodingOneByteFramesIsReadOnlyUpToItsBound) {
    Host host({"--transport", "tcp"}, false);
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.announce());
    auto client = host.client("tiny", 30000);
    ASSERT_TRUE(client);
    constexpr size_t kPerWrite = 16 * 1024;
    std::string burst;
    for (size_t i = 0; i < kPerWrite; ++i) burst += FrameClient::prefix(1) + "7";
    // Far more than the bound holds, even with the socket buffers full: counted by their bytes
    // alone they would all be read, at about 65 bytes of the host's memory each.
    constexpr size_t kFrames = 8'000'000;
    client->set_timeout(3000);  // a write that waits this long: the host has stopped reading
    size_t sent = 0;
    while (sent < kFrames && client->send_raw(burst)) sent += kPerWrite;
    EXPECT_LT(sent, kFrames) << "the host never stopped reading";
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(128 + 64));
    // What was read waits for the page, first frame first.
    const int64_t poll = host.main->invoke("get_message_for_webview", {{"workerId", "w1"}});
    auto answer = host.main->await_answer(poll, 10000ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["data"], "7");
    host.ends_with_its_input();
}

TEST(PeersThatStopReading, AnOverLongDesktopLineIsSkippedWithAnError) {
    e2e::DesktopChannel desktop;
    Host host({"--transport", "tcp"}, false, {{"PELLORY_DESKTOP_CHANNEL", desktop.path()}});
    ASSERT_TRUE(host.main);
    auto connection = desktop.accept();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->send_raw(std::string(128 * kMiB, 'x') + "\n"));
    auto refused = connection->await_reply(nullptr, 20000ms);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["ok"], false);
    EXPECT_EQ((*refused)["error"], "a desktop message must be at most 1048576 bytes");
    // The channel goes on with the next line.
    auto answer = connection->call("tap_timeout");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["ok"], true);
    EXPECT_LE(host.peak_growth_mib(), e2e::growth_bound_mib(16 + 32));
    host.ends_with_its_input();
}
