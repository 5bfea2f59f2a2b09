// The real front end in the real web engine, through the built host: its main page starts and
// says so in the log, and answers a companion client's handshake and requests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string kParentNonce = "Parent0nce!Parent0nce!Parent0nce";

HostOptions front_end_host(const std::string& display) {
    HostOptions o;
    o.args = {"--transport", test_client::kind_name(test_client::Kind::OpenSsl)};
    o.unset_env = host_cli_variables();
    for (const char* v : {"PELLORY_LOG", "PELLORY_PAGE_CHANNEL", "PELLORY_SENTRY_DSN", "PELLORY_TELEMETRY_LOG_URL",
                          "PELLORY_TELEMETRY_METRICS_URL", "HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"})
        o.unset_env.emplace_back(v);
    o.env = {{"DISPLAY", display}, {"PELLORY_LOG", "info"}, {"PELLORY_LOG_TEXT", "1"}};
    return o;
}

TEST(FrontEnd, TheMainPageStartsAndAnswersACompanionOverTls) {
    PELLORY_VIRTUAL_DISPLAY(display);
    HostProcess host(front_end_host(display));

    // The parent's side: port, listening line, server nonce; then the parent's nonce and the thumbprint.
    auto port_record = host.read_stdout_line(10000ms);
    ASSERT_TRUE(port_record);
    const auto port = static_cast<uint16_t>(std::stoi(Json::parse(*port_record)["value"].get<std::string>()));
    ASSERT_TRUE(host.read_stdout_line(10000ms));
    auto nonce_record = host.read_stdout_line(10000ms);
    ASSERT_TRUE(nonce_record);
    const std::string server_nonce = Json::parse(*nonce_record)["value"];
    host.write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n");
    auto thumbprint = host.read_stdout_line(10000ms);
    ASSERT_TRUE(thumbprint);
    EXPECT_EQ(Json::parse(*thumbprint)["type"], "cert_thumbprint");

    // The host queues the client's messages until the page polls, so the client may start at once;
    // the answer comes when the front end has started.
    auto client = test_client::FrameClient::connect(test_client::Kind::OpenSsl, port, 30000);
    ASSERT_TRUE(client);
    const Json handshake = {{"id", "hello"},
                            {"type", "request"},
                            {"action", "handshake"},
                            {"data",
                             {{"client", "extension-safari"},
                              {"version", "1.0.0"},
                              {"protocolVersion", 0},
                              {"containerId", "container-1"},
                              {"options", {{"nonce", kParentNonce}}}}}};
    ASSERT_TRUE(client->send_frame(handshake.dump()));
    auto reply = client->read_frame();
    ASSERT_TRUE(reply) << "no answer to the handshake";
    auto answer = Json::parse(*reply);
    EXPECT_EQ(answer["id"], "hello");
    EXPECT_EQ(answer["action"], "handshake");
    EXPECT_EQ(answer["type"], "response");
    EXPECT_EQ(answer["data"]["status"], "success") << *reply;
    EXPECT_EQ(answer["data"]["data"]["client"], "Pellory") << *reply;
    EXPECT_EQ(answer["data"]["data"]["version"], "2.9.1") << *reply;
    EXPECT_EQ(answer["data"]["data"]["protocolVersion"], 0) << *reply;
    EXPECT_EQ(answer["data"]["data"]["options"]["nonce"], server_nonce) << *reply;

    ASSERT_TRUE(client->send_frame(R"({"id":"2","action":"noSuchAction","type":"request","data":{}})"));
    auto unknown = client->read_frame();
    ASSERT_TRUE(unknown) << "no answer to an unknown action";
    EXPECT_EQ(Json::parse(*unknown)["id"], "2") << *unknown;
    EXPECT_NE(unknown->find("UnknownRPCActionException"), std::string::npos) << *unknown;

    host.close_stdin();
    auto status = host.wait(10000ms);
    ASSERT_TRUE(status) << "the host did not end after its standard input";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

}  // namespace
}  // namespace e2e
