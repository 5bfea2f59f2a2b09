// The real front end in the real web engine, through the built host: its main page starts,
// answers a companion client's handshake and requests over TLS, and creates the windows that
// the client's requests ask for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "e2e/support/desktop_channel.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string kParentNonce = "Parent0nce!Parent0nce!Parent0nce";

HostOptions front_end_host(const std::string& display, const std::string& desktop, const std::string& mode) {
    HostOptions o;
    o.args = {"--transport", test_client::kind_name(test_client::Kind::OpenSsl), "--background-worker-mode", mode};
    o.unset_env = host_cli_variables();
    for (const char* v : {"PELLORY_LOG", "PELLORY_PAGE_CHANNEL", "PELLORY_SENTRY_DSN", "PELLORY_TELEMETRY_LOG_URL",
                          "PELLORY_TELEMETRY_METRICS_URL", "HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"})
        o.unset_env.emplace_back(v);
    // The engine says at debug level which page each web view loaded.
    o.env = {{"DISPLAY", display},
             {"PELLORY_LOG", "info,shell::web_engine=debug"},
             {"PELLORY_LOG_TEXT", "1"},
             {"PELLORY_DESKTOP_CHANNEL", desktop}};
    return o;
}

Json request(const std::string& id, const std::string& action, Json data) {
    return {{"id", id}, {"type", "request"}, {"action", action}, {"data", std::move(data)}};
}

// The host as its parent starts it, with a companion client past the handshake.
struct FrontEndHost {
    DesktopChannel desktop;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<DesktopConnection> user;
    std::unique_ptr<test_client::FrameClient> client;
    std::string server_nonce;
    Json handshake_answer;

    // mode: where the background realm runs, "iframe" or "shared-worker".
    void start(const std::string& display, const std::string& mode = "iframe") {
        host = std::make_unique<HostProcess>(front_end_host(display, desktop.path(), mode));
        user = desktop.accept();
        ASSERT_TRUE(user) << "the host never connected to the desktop";

        // The parent's side: port, listening line, server nonce; then the parent's nonce and the thumbprint.
        auto port_record = host->read_stdout_line(10000ms);
        ASSERT_TRUE(port_record);
        const auto port = static_cast<uint16_t>(std::stoi(Json::parse(*port_record)["value"].get<std::string>()));
        ASSERT_TRUE(host->read_stdout_line(10000ms));
        auto nonce_record = host->read_stdout_line(10000ms);
        ASSERT_TRUE(nonce_record);
        server_nonce = Json::parse(*nonce_record)["value"];
        host->write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n");
        auto thumbprint = host->read_stdout_line(10000ms);
        ASSERT_TRUE(thumbprint);
        EXPECT_EQ(Json::parse(*thumbprint)["type"], "cert_thumbprint");

        // The host queues the client's messages until the page polls, so the client may start at
        // once; the answer comes when the front end has started.
        client = test_client::FrameClient::connect(test_client::Kind::OpenSsl, port, 30000);
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send_frame(request("hello", "handshake",
                                               {{"client", "extension-safari"},
                                                {"version", "1.0.0"},
                                                {"protocolVersion", 0},
                                                {"containerId", "container-1"},
                                                {"options", {{"nonce", kParentNonce}}}})
                                           .dump()));
        auto reply = client->read_frame();
        ASSERT_TRUE(reply) << "no answer to the handshake";
        handshake_answer = Json::parse(*reply);
    }

    Json ask(const std::string& id, const std::string& action, Json data = Json::object()) {
        EXPECT_TRUE(client->send_frame(request(id, action, std::move(data)).dump()));
        auto reply = client->read_frame();
        EXPECT_TRUE(reply) << "no answer to " << action;
        return reply ? Json::parse(*reply) : Json();
    }

    // The label and address of the next page that a web view other than the main one loaded.
    std::optional<std::pair<std::string, std::string>> next_created_page() {
        static const std::regex loaded(R"(Page loaded label=(\S+) url=(\S+))");
        auto line = host->read_stderr_matching([](const std::string& l) {
            std::smatch m;
            return std::regex_search(l, m, loaded) && m[1] != "main";
        });
        if (!line) return std::nullopt;
        std::smatch m;
        std::regex_search(*line, m, loaded);
        return std::pair{m[1].str(), m[2].str()};
    }

    void stop() {
        host->close_stdin();
        expect_exit_zero(*host, 10000ms);
    }
};

TEST(FrontEnd, TheMainPageAnswersACompanionsHandshakeAndRequestsOverTls) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    ASSERT_NO_FATAL_FAILURE(f.start(display));

    const Json& answer = f.handshake_answer;
    EXPECT_EQ(answer["id"], "hello");
    EXPECT_EQ(answer["action"], "handshake");
    EXPECT_EQ(answer["type"], "response");
    EXPECT_EQ(answer["data"]["status"], "success") << answer;
    EXPECT_EQ(answer["data"]["data"]["client"], "Pellory") << answer;
    EXPECT_EQ(answer["data"]["data"]["version"], "2.9.1") << answer;
    EXPECT_EQ(answer["data"]["data"]["protocolVersion"], 0) << answer;
    EXPECT_EQ(answer["data"]["data"]["options"]["nonce"], f.server_nonce) << answer;

    Json unknown = f.ask("2", "noSuchAction");
    EXPECT_EQ(unknown["id"], "2") << unknown;
    EXPECT_EQ(unknown["data"]["status"], "failure") << unknown;
    EXPECT_EQ(unknown["data"]["data"]["name"], "UnknownRPCActionException") << unknown;
    EXPECT_EQ(unknown["data"]["data"]["message"], "Unknown action: noSuchAction") << unknown;

    Json echo = f.ask("3", "echo", {{"text", "ünïcode ✓"}});
    EXPECT_EQ(echo["data"]["status"], "success") << echo;
    EXPECT_EQ(echo["data"]["data"], Json({{"text", "ünïcode ✓"}})) << echo;

    ASSERT_NO_FATAL_FAILURE(f.stop());
}

// In both places the background realm can run.
TEST(FrontEnd, AClientsRequestMakesTheMainPageCreateAWindow) {
    PELLORY_VIRTUAL_DISPLAY(display);
    for (const std::string mode : {"iframe", "shared-worker"}) {
        SCOPED_TRACE(mode);
        FrontEndHost f;
        ASSERT_NO_FATAL_FAILURE(f.start(display, mode));
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;

        Json opened = f.ask("open", "openAssistant");
        EXPECT_EQ(opened["data"]["status"], "success") << opened;

        auto page = f.next_created_page();
        ASSERT_TRUE(page) << "no window was created";
        const auto& [label, url] = *page;
        EXPECT_TRUE(
            std::regex_match(label, std::regex("w-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
            << label;
        // The main window's settings travel in the created window's address; no empty features.
        EXPECT_EQ(url, "vellorane://localhost/index.html?id=" + label + "&backgroundWorkerMode=" + mode +
                           "&backendEnvironment=prod&devToolsMode=disable");

        // The assistant's app shows the window; as a popup it may become key but never main.
        Json window;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            auto reply = f.user->call("read_window", {{"label", label}});
            ASSERT_TRUE(reply);
            ASSERT_EQ((*reply)["ok"], true) << *reply;
            window = (*reply)["result"];
            if (window["visible"] == true) break;
        }
        EXPECT_EQ(window["visible"], true) << window;
        EXPECT_EQ(window["isMainWindow"], false) << window;

        ASSERT_NO_FATAL_FAILURE(f.stop());
    }
}

}  // namespace
}  // namespace e2e
