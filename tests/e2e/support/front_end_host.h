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

#include "e2e/support/desktop_channel.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_host.h"

namespace e2e {

struct FrontEndHost {
    using Json = nlohmann::json;

    DesktopChannel desktop;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<DesktopConnection> user;
    std::unique_ptr<test_client::FrameClient> client;
    std::string server_nonce;
    Json handshake_answer;

    // mode: where the background realm runs, "iframe" or "shared-worker"; binary: empty for
    // pellory-host. Use with ASSERT_NO_FATAL_FAILURE.
    void start(const std::string& display, const std::string& mode = "iframe", const std::string& binary = "");

    // A request from the companion client, and its answer.
    Json ask(const std::string& id, const std::string& action, Json data = Json::object());

    // The label and address of the next page that a web view other than the main one loaded.
    std::optional<std::pair<std::string, std::string>> next_created_page();

    // Standard input ends and the host exits with status 0.
    void stop();
};

// The definitions are inline, so the support library of the black-box tests and the benchmarks
// needs no test framework.
namespace front_end_detail {

using Json = nlohmann::json;

inline const std::string kParentNonce = "Parent0nce!Parent0nce!Parent0nce";

inline HostOptions front_end_options(const std::string& display, const std::string& desktop, const std::string& mode,
                                     const std::string& binary) {
    HostOptions o;
    o.binary = binary;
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

inline nlohmann::json request(const std::string& id, const std::string& action, Json data) {
    return {{"id", id}, {"type", "request"}, {"action", action}, {"data", std::move(data)}};
}

}  // namespace front_end_detail

inline void FrontEndHost::start(const std::string& display, const std::string& mode, const std::string& binary) {
    host = std::make_unique<HostProcess>(front_end_detail::front_end_options(display, desktop.path(), mode, binary));
    user = desktop.accept();
    ASSERT_TRUE(user) << "the host never connected to the desktop";

    // The parent's side: port, listening line, server nonce; then the parent's nonce and the thumbprint.
    auto port_record = host->read_stdout_line(std::chrono::milliseconds(10000));
    ASSERT_TRUE(port_record);
    const auto port = static_cast<uint16_t>(std::stoi(Json::parse(*port_record)["value"].get<std::string>()));
    ASSERT_TRUE(host->read_stdout_line(std::chrono::milliseconds(10000)));
    auto nonce_record = host->read_stdout_line(std::chrono::milliseconds(10000));
    ASSERT_TRUE(nonce_record);
    server_nonce = Json::parse(*nonce_record)["value"];
    host->write_stdin(R"({"type":"nonce","value":")" + front_end_detail::kParentNonce + "\"}\n");
    auto thumbprint = host->read_stdout_line(std::chrono::milliseconds(10000));
    ASSERT_TRUE(thumbprint);
    EXPECT_EQ(Json::parse(*thumbprint)["type"], "cert_thumbprint");

    // The host queues the client's messages until the page polls, so the client may start at
    // once; the answer comes when the front end has started.
    client = test_client::FrameClient::connect(test_client::Kind::OpenSsl, port, 30000);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send_frame(front_end_detail::request("hello", "handshake",
                                                             {{"client", "extension-safari"},
                                                              {"version", "1.0.0"},
                                                              {"protocolVersion", 0},
                                                              {"containerId", "container-1"},
                                                              {"options", {{"nonce", front_end_detail::kParentNonce}}}})
                                       .dump()));
    auto reply = client->read_frame();
    ASSERT_TRUE(reply) << "no answer to the handshake";
    handshake_answer = Json::parse(*reply);
}

inline FrontEndHost::Json FrontEndHost::ask(const std::string& id, const std::string& action, Json data) {
    EXPECT_TRUE(client->send_frame(front_end_detail::request(id, action, std::move(data)).dump()));
    auto reply = client->read_frame();
    EXPECT_TRUE(reply) << "no answer to " << action;
    return reply ? Json::parse(*reply) : Json();
}

inline std::optional<std::pair<std::string, std::string>> FrontEndHost::next_created_page() {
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

inline void FrontEndHost::stop() {
    host->close_stdin();
    expect_exit_zero(*host, std::chrono::milliseconds(10000));
}

}  // namespace e2e
