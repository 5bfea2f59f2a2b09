// A companion client that ends its sending side and reads on, through the built host with its
// main page played, over plain TCP and both TLS stacks at once: it gets every answer to what it
// sent however late the page gives it, its connection closes right after the last, and a client
// that ends its sending side owing nothing leaves the records of one that disconnected.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"

namespace {

using e2e::CompanionHost;
using test_client::Kind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "HalfClosedClientParentNonce01234";

// Whether a record names the connection `conn_id` (and not one whose id only begins with it).
bool names(const std::string& record, const std::string& conn_id) {
    for (size_t at = record.find(conn_id); at != std::string::npos; at = record.find(conn_id, at + 1)) {
        const size_t end = at + conn_id.size();
        if (end == record.size() || !std::isdigit(static_cast<unsigned char>(record[end]))) return true;
    }
    return false;
}

// The host's records of one connection after it opened, up to its closed or error record (all of
// them when that never comes); a hang guard, not a deadline.
std::vector<std::string> records_until_closed(CompanionHost& host, const std::string& conn_id) {
    std::vector<std::string> records;
    while (auto record = host.process().read_stderr_matching(
               [&](const std::string& l) {
                   return names(l, conn_id) && l.find("connection opened.") == std::string::npos;
               },
               e2e::kHangGuard)) {
        records.push_back(*record);
        if (record->find("connection closed.") != std::string::npos ||
            record->find("connection error.") != std::string::npos)
            break;
    }
    return records;
}

// A client that disconnected between frames leaves two records: the error that the size of the
// next frame could not be read, then the closed record.
void expect_disconnected_between_frames(const std::vector<std::string>& records) {
    std::string all;
    for (const auto& r : records) all += r + "\n";
    EXPECT_EQ(records.size(), 2u) << all;
    EXPECT_TRUE(!records.empty() && records.front().find("Failed to read the message size.") != std::string::npos)
        << all;
    EXPECT_TRUE(!records.empty() && records.back().find("connection closed.") != std::string::npos) << all;
}

std::string request(const std::string& id) {
    return R"({"id":")" + id + R"(","action":"wait","type":"request","data":{}})";
}

void half_closed_client(Kind transport) {
    SCOPED_TRACE(test_client::test_name(transport));
    CompanionHost host(transport, kNonce, {{"PELLORY_LOG_TEXT", "1"}});
    ASSERT_EQ(host.announce(), "");
    auto waiting = host.handshaken("waiting");  // conn1
    auto done = host.handshaken("done");        // conn2
    ASSERT_TRUE(waiting && done);

    // A client that ends its sending side at a frame's end owing nothing is one that disconnected
    // between frames: the error that the size could not be read, then the closed record.
    ASSERT_TRUE(done->shutdown_sending());
    expect_disconnected_between_frames(records_until_closed(host, "conn2"));
    done->set_timeout(10000);
    EXPECT_TRUE(done->wait_closed());

    // Two requests, then the end of its sending side; the page answers one after 2 s and the
    // other after 35 s.
    ASSERT_TRUE(waiting->send_frame(request("soon")));
    ASSERT_TRUE(waiting->send_frame(request("late")));
    ASSERT_EQ(host.next_client_text(), request("soon"));
    ASSERT_EQ(host.next_client_text(), request("late"));
    ASSERT_TRUE(waiting->shutdown_sending());
    const auto ended = Clock::now();
    waiting->set_timeout(60000);
    std::this_thread::sleep_for(2s);
    host.page_sends(CompanionHost::success_for("soon"));
    EXPECT_EQ(waiting->read_frame(), CompanionHost::success_for("soon"));
    std::this_thread::sleep_until(ended + 35s);
    host.page_sends(CompanionHost::success_for("late"));
    EXPECT_EQ(waiting->read_frame(), CompanionHost::success_for("late"));
    // Nothing is owed any more: the connection closes at once, with the records of a client
    // that disconnected.
    waiting->set_timeout(10000);
    EXPECT_TRUE(waiting->wait_closed()) << "the connection stayed open after its last answer";
    expect_disconnected_between_frames(records_until_closed(host, "conn1"));
}

// Each transport on a host of its own, all at once: the wait for the late answer is paid once.
TEST(HalfClosedClient, GetsEveryAnswerHoweverLateAndItsConnectionClosesRightAfterTheLast) {
    std::vector<std::thread> transports;
    for (Kind transport : {Kind::Tcp, Kind::OpenSsl, Kind::Gnutls})
        transports.emplace_back([transport] { half_closed_client(transport); });
    for (auto& t : transports) t.join();
}

}  // namespace
