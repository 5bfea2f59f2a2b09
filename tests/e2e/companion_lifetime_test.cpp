// Companion clients over the whole life of the real front end in the real engine, through the
// built host: a client that connects as soon as the port is announced outlives the front end's
// start in both background modes, and a client that the host drops sees its connection end over
// every transport, although the engine's helper processes started while it was connected.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/front_end_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using test_client::Kind;
using namespace std::chrono_literals;

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(CompanionLifetime, AClientConnectedAtThePortRecordOutlivesTheFrontEndsStart) {
    PELLORY_VIRTUAL_DISPLAY(display);
    for (const std::string mode : {"iframe", "shared-worker"}) {
        SCOPED_TRACE(mode);
        FrontEndHost f;
        f.connect_at_port_record = true;
        ASSERT_NO_FATAL_FAILURE(f.start(display, mode));
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
        Json echo = f.ask("e1", "echo", {{"n", 1}});
        EXPECT_EQ(echo["data"]["data"], Json({{"n", 1}})) << echo;

        // The connection stays open while the front end finishes its start, and keeps working.
        f.client->set_timeout(2000);
        EXPECT_FALSE(f.client->wait_closed()) << "the host closed the connection";
        f.client->set_timeout(30000);
        echo = f.ask("e2", "echo", {{"n", 2}});
        EXPECT_EQ(echo["data"]["data"], Json({{"n", 2}})) << echo;

        // The main page registered one poller, once, and the host never dropped its clients.
        ASSERT_NO_FATAL_FAILURE(f.stop());
        auto log = f.host->read_stderr_all();
        ASSERT_TRUE(log);
        EXPECT_EQ(count_of(*log, "Registering a new worker."), 1u) << *log;
        EXPECT_EQ(count_of(*log, "Dropping all TCP connections"), 0u) << *log;
    }
}

class DroppedClient : public ::testing::TestWithParam<Kind> {};

// A reloaded main page polls as a new worker, so the host closes every client connection. The
// engine has started its helper processes while the client was connected; the client sees the
// end of its connection all the same (each read gives up after 5 s).
TEST_P(DroppedClient, SeesItsConnectionEndWhenTheMainPageComesBack) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    f.transport = GetParam();
    f.connect_at_port_record = true;
    ASSERT_NO_FATAL_FAILURE(f.start(display, "iframe", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;

    auto reloaded =
        f.user->call("devtools_console", {{"label", "main"}, {"script", "setTimeout(() => location.reload()); true"}});
    ASSERT_TRUE(reloaded);
    ASSERT_EQ((*reloaded)["ok"], true) << *reloaded;

    f.client->set_timeout(5000);
    EXPECT_TRUE(f.client->wait_closed()) << "the dropped client never saw its connection end";

    // The reloaded page serves a new client.
    ASSERT_NO_FATAL_FAILURE(f.connect_client());
    EXPECT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

INSTANTIATE_TEST_SUITE_P(Transports, DroppedClient, ::testing::Values(Kind::Tcp, Kind::OpenSsl, Kind::Gnutls),
                         [](const auto& info) { return std::string(test_client::test_name(info.param)); });

}  // namespace
}  // namespace e2e
