// A companion client's requests nested deeper than the engine can copy from the main page to the
// background, through the real front end in the real engine and the built host: each is dropped
// with an error record that names its size, and the relay goes on answering that client, the
// others and new ones.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/front_end_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;

std::string echo_nested(const std::string& id, size_t depth) {
    return R"({"id":")" + id + R"(","type":"request","action":"echo","data":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
}

TEST(RelayThroughTheEngine, RequestsNestedTooDeepToHandOverAreDroppedAndTheRelayGoesOnForEveryClient) {
    PELLORY_VIRTUAL_DISPLAY(display);
    for (const char* mode : {"iframe", "shared-worker"}) {
        SCOPED_TRACE(mode);
        FrontEndHost f;
        ASSERT_NO_FATAL_FAILURE(f.start(display, mode));
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
        std::unique_ptr<test_client::FrameClient> sender = std::move(f.client);
        ASSERT_NO_FATAL_FAILURE(f.connect_client());  // another client, past its handshake
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;

        std::vector<size_t> sizes;
        for (size_t depth : {50'000u, 200'000u}) {
            const std::string text = echo_nested("deep-" + std::to_string(depth), depth);
            ASSERT_TRUE(sender->send_frame(text));
            sizes.push_back(text.size());
        }
        ASSERT_TRUE(sender->send_frame(rpc_request("after", "echo", "after").dump()));

        f.client->set_timeout(30000);  // a hang guard
        Json other = f.ask("other", "echo", {{"n", 1}});
        ASSERT_EQ(other["data"], Json({{"status", "success"}, {"data", {{"n", 1}}}})) << other;

        // The sender's first answer is to the request after the dropped ones.
        sender->set_timeout(30000);
        auto after = sender->read_frame();
        ASSERT_TRUE(after) << "no answer to the sender's request after the deep ones";
        EXPECT_EQ(Json::parse(*after)["id"], "after") << *after;

        ASSERT_NO_FATAL_FAILURE(f.connect_client());
        EXPECT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;

        for (size_t size : sizes) {
            SCOPED_TRACE(size);
            const std::string record = "Dropped a companion message of " + std::to_string(size) + " characters";
            EXPECT_TRUE(f.host->read_stderr_matching([&](const std::string& line) {
                return line.find(record) != std::string::npos;
            })) << "no error record naming the dropped message's size";
        }
        ASSERT_NO_FATAL_FAILURE(f.stop());
    }
}

}  // namespace
}  // namespace e2e
