#pragma once
// The host with the real front end in the real web engine, as its parent starts it: a virtual
// display, the desktop channel played by the test, and a companion client past the handshake.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/desktop_channel.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_host.h"

namespace e2e {

inline const std::string kFrontEndParentNonce = "Parent0nce!Parent0nce!Parent0nce";

// binary: empty for pellory-host.
inline HostOptions front_end_host(const std::string& display, const std::string& desktop, const std::string& mode,
                                  std::vector<std::string> extra_args = {}, const std::string& binary = "",
                                  test_client::Kind transport = test_client::Kind::OpenSsl) {
    HostOptions o;
    o.binary = binary;
    o.args = {"--transport", test_client::kind_name(transport), "--background-worker-mode", mode};
    o.args.insert(o.args.end(), extra_args.begin(), extra_args.end());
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

inline nlohmann::json rpc_request(const std::string& id, const std::string& action, nlohmann::json data) {
    return {{"id", id}, {"type", "request"}, {"action", action}, {"data", std::move(data)}};
}

struct FrontEndHost {
    using Json = nlohmann::json;

    DesktopChannel desktop;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<DesktopConnection> user;
    std::unique_ptr<test_client::FrameClient> client;
    uint16_t port = 0;
    std::string server_nonce;
    Json handshake_answer;
    // Set before start: the transport, and whether the client connects as soon as the port is
    // announced (before the parent has handed over its nonce) rather than once the host is ready.
    test_client::Kind transport = test_client::Kind::OpenSsl;
    bool connect_at_port_record = false;
    // Set before start: variables of the host's environment, over the ones it is given here.
    std::vector<std::pair<std::string, std::string>> env;
    // Set before start: the host's soft and hard limits on open descriptors, if not the test's.
    std::optional<std::pair<unsigned long, unsigned long>> descriptor_limit;

    // mode: where the background realm runs, "iframe" or "shared-worker"; binary: empty for
    // pellory-host. Use with ASSERT_NO_FATAL_FAILURE.
    void start(const std::string& display, const std::string& mode = "iframe", std::vector<std::string> extra_args = {},
               const std::string& binary = "") {
        using namespace std::chrono_literals;
        HostOptions options = front_end_host(display, desktop.path(), mode, std::move(extra_args), binary, transport);
        options.descriptor_limit = descriptor_limit;
        for (const auto& variable : env) {
            std::erase_if(options.env, [&](const auto& given) { return given.first == variable.first; });
            options.env.push_back(variable);
        }
        host = std::make_unique<HostProcess>(std::move(options));
        user = desktop.accept();
        ASSERT_TRUE(user) << "the host never connected to the desktop";

        // The parent's side: port, listening line, server nonce; then the parent's nonce and the thumbprint.
        auto port_record = host->read_stdout_line();
        ASSERT_TRUE(port_record);
        port = static_cast<uint16_t>(std::stoi(Json::parse(*port_record)["value"].get<std::string>()));
        if (connect_at_port_record) {
            client = test_client::FrameClient::open(transport, port, 30000);
            ASSERT_TRUE(client);
        }
        ASSERT_TRUE(host->read_stdout_line());
        auto nonce_record = host->read_stdout_line();
        ASSERT_TRUE(nonce_record);
        server_nonce = Json::parse(*nonce_record)["value"];
        host->write_stdin(R"({"type":"nonce","value":")" + kFrontEndParentNonce + "\"}\n");
        if (transport != test_client::Kind::Tcp) {
            auto thumbprint = host->read_stdout_line();
            ASSERT_TRUE(thumbprint);
            EXPECT_EQ(Json::parse(*thumbprint)["type"], "cert_thumbprint");
        }

        // The host queues the client's messages until the page polls, so the client may start at
        // once; the answer comes when the front end has started.
        if (client) {
            ASSERT_TRUE(client->secure());
            ASSERT_NO_FATAL_FAILURE(handshake());
        } else {
            ASSERT_NO_FATAL_FAILURE(connect_client());
        }
    }

    // A new companion client, past the handshake.
    void connect_client() {
        client = test_client::FrameClient::connect(transport, port, 30000);
        ASSERT_TRUE(client);
        ASSERT_NO_FATAL_FAILURE(handshake());
    }

    void handshake() {
        ASSERT_TRUE(client->send_frame(rpc_request("hello", "handshake",
                                                   {{"client", "extension-safari"},
                                                    {"version", "1.0.0"},
                                                    {"protocolVersion", 0},
                                                    {"containerId", "container-1"},
                                                    {"options", {{"nonce", kFrontEndParentNonce}}}})
                                           .dump()));
        auto reply = client->read_frame();
        ASSERT_TRUE(reply) << "no answer to the handshake";
        handshake_answer = Json::parse(*reply);
    }

    Json ask(const std::string& id, const std::string& action, Json data = Json::object()) {
        EXPECT_TRUE(client->send_frame(rpc_request(id, action, std::move(data)).dump()));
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
        expect_exit_zero(*host);
    }
};

}  // namespace e2e
