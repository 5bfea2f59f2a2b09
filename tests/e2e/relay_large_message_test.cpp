// A companion client's largest messages through the real front end in the real engine, through
// the built host: a frame whose text doubles when the host escapes it for the page, sent right
// after a burst of small ones (whose lines the page has not been heard to take yet), comes back
// whole, and the relay goes on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/front_end_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr size_t kMiB = 1024 * 1024;

TEST(RelayThroughTheEngine, ALargeMessageAfterABurstOfSmallOnesComesBackWholeAndTheNextOnePasses) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    f.transport = test_client::Kind::Tcp;
    ASSERT_NO_FATAL_FAILURE(f.start(display));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;

    constexpr int kSmall = 40;
    for (int i = 0; i < kSmall; ++i)
        ASSERT_TRUE(f.client->send_frame(rpc_request("s" + std::to_string(i), "echo", {{"n", i}}).dump()));
    // 20 MiB of quotes: a 40 MiB frame, an 80 MiB answer to the page's poll.
    const std::string quotes(20 * kMiB, '"');
    ASSERT_TRUE(f.client->send_frame(rpc_request("large", "echo", quotes).dump()));
    ASSERT_TRUE(f.client->send_frame(rpc_request("after", "echo", "after").dump()));

    f.client->set_timeout(90000);  // a hang guard: the engine takes seconds over a large message
    for (int i = 0; i < kSmall; ++i) {
        auto frame = f.client->read_frame();
        ASSERT_TRUE(frame) << "no answer to small echo " << i;
        EXPECT_EQ(Json::parse(*frame)["id"], "s" + std::to_string(i));
    }
    auto frame = f.client->read_frame();
    ASSERT_TRUE(frame) << "the large message never came back";
    Json answer = Json::parse(*frame);
    frame.reset();
    EXPECT_EQ(answer["id"], "large");
    EXPECT_EQ(answer["data"]["status"], "success");
    EXPECT_TRUE(answer["data"]["data"] == quotes) << "the large answer is not whole";
    answer = nullptr;

    frame = f.client->read_frame();
    ASSERT_TRUE(frame) << "the message after the large one never came back";
    EXPECT_EQ(Json::parse(*frame)["id"], "after");
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

}  // namespace
}  // namespace e2e
