#pragma once
// The host started by a test as its parent, on one transport, with the test playing its main
// page on the page channel and its companion clients over TCP or TLS: the parent's records and
// nonce, the page's long poll and answers, and clients through the nonce handshake.

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/support/frame_client.h"
#include "e2e/support/hang_guard.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace e2e {

class CompanionHost {
public:
    using Json = nlohmann::json;
    using Env = std::vector<std::pair<std::string, std::string>>;

    // Starts the host and connects its main page; `env` is set over the test's, and `adjust`
    // changes the rest of the host's options (its limits, its binary) if given.
    CompanionHost(test_client::Kind transport, std::string parent_nonce, Env env = {},
                  const std::function<void(HostOptions&)>& adjust = {})
        : transport_(transport), parent_nonce_(std::move(parent_nonce)) {
        auto options = page_host_options(page_, {"--transport", test_client::kind_name(transport)});
        for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"})
            options.unset_env.emplace_back(name);
        for (auto& e : env) options.env.push_back(std::move(e));
        if (adjust) adjust(options);
        process_ = std::make_unique<HostProcess>(std::move(options));
        main_ = page_.accept_label("main", kHangGuard);
        if (main_) main_->read_load();
    }

    // Each step below returns what went wrong, or an empty text.

    // Reads the three announcements ("port", "log", "nonce"), each compact JSON.
    std::string read_announcements() {
        if (!main_) return "the main page never connected";
        std::vector<Json> records;
        for (int i = 0; i < 3; ++i) {
            auto line = process_->read_stdout_line(kHangGuard);
            if (!line) return "record " + std::to_string(i) + " missing";
            records.push_back(Json::parse(*line, nullptr, false));
            if (*line != records.back().dump()) return "not compact: " + *line;
        }
        if (records[0]["type"] != "port") return records[0].dump();
        port_ = static_cast<uint16_t>(std::stoi(records[0]["value"].get<std::string>()));
        if (records[1] != Json{{"type", "log"}, {"value", "Listening on 127.0.0.1:" + std::to_string(port_)}})
            return records[1].dump();
        if (records[2]["type"] != "nonce" || records[2]["value"].get<std::string>().size() != 32)
            return records[2].dump();
        server_nonce_ = records[2]["value"];
        return "";
    }

    // Hands over the parent's nonce and, for TLS, reads the thumbprint.
    std::string give_nonce() {
        if (!process_->write_stdin(R"({"type":"nonce","value":")" + parent_nonce_ + "\"}\n"))
            return "the host's input is closed";
        if (transport_ == test_client::Kind::Tcp) return "";
        auto line = process_->read_stdout_line(kHangGuard);
        if (!line) return "no thumbprint";
        auto record = Json::parse(*line, nullptr, false);
        if (!record.is_object() || record["type"] != "cert_thumbprint") return *line;
        thumbprint_ = record["value"];
        return "";
    }

    std::string announce() {
        auto read = read_announcements();
        return read.empty() ? give_nonce() : read;
    }

    // Starts the page's long poll; the answer is the next client text.
    int64_t poll(const std::string& worker = "w1") {
        return main_->invoke("get_message_for_webview", {{"workerId", worker}});
    }
    std::optional<std::string> polled(int64_t call, std::chrono::milliseconds timeout = kHangGuard) {
        auto answer = main_->await_answer(call, timeout);
        if (!answer || (*answer)["status"] != "ok") return std::nullopt;
        return (*answer)["data"].get<std::string>();
    }
    std::optional<Json> polled_answer(int64_t call) { return main_->await_answer(call, kHangGuard); }
    // The next client text the page's long poll gets.
    std::optional<std::string> next_client_text(std::chrono::milliseconds timeout = kHangGuard) {
        return polled(poll(), timeout);
    }
    void page_sends(const std::string& text) { main_->emit("message-for-tcp-socket", text); }
    // The page answers a client's request with a success of the same id.
    void answer(const std::string& request) {
        auto message = Json::parse(request, nullptr, false);
        if (message.is_object()) page_sends(success_for(message.value("id", "")));
    }
    static std::string success_for(const std::string& id) {
        return R"({"id":")" + id + R"(","action":"connect","type":"response","data":{"status":"success","data":{}}})";
    }

    // A client whose handshake the page has answered; null when any step failed or took longer
    // than the timeout.
    std::unique_ptr<test_client::FrameClient> handshaken(const std::string& id, int timeout_ms = 5000) {
        auto client = test_client::FrameClient::connect(transport_, port_, timeout_ms);
        if (!client || !client->send_frame(test_client::handshake_request(id, parent_nonce_))) return nullptr;
        auto text = next_client_text(std::chrono::milliseconds(timeout_ms));
        if (!text || *text != test_client::handshake_request(id, parent_nonce_)) return nullptr;
        answer(*text);
        auto reply = client->read_frame();
        if (!reply || Json::parse(*reply, nullptr, false).value("id", "") != id) return nullptr;
        return client;
    }

    // A handshaken client's request with `size` bytes of data reaches the page and is answered,
    // each step within the timeout.
    bool round_trip(test_client::FrameClient& client, const std::string& id, size_t size,
                    std::chrono::milliseconds timeout) {
        const std::string request =
            R"({"id":")" + id + R"(","action":"echo","type":"request","data":")" + std::string(size, 'r') + "\"}";
        client.set_timeout(int(timeout.count()));
        std::thread sender([&] { (void)client.send_frame(request); });  // a large body may wait for room
        auto text = next_client_text(timeout);
        sender.join();
        if (!text || *text != request) return false;
        answer(*text);
        auto reply = client.read_frame();
        return reply && Json::parse(*reply, nullptr, false).value("id", "") == id;
    }

    HostProcess& process() { return *process_; }
    PageConnection& main() { return *main_; }
    PageChannel& pages() { return page_; }
    uint16_t port() const { return port_; }
    const std::string& thumbprint() const { return thumbprint_; }
    test_client::Kind transport() const { return transport_; }
    const std::string& parent_nonce() const { return parent_nonce_; }
    const std::string& server_nonce() const { return server_nonce_; }

private:
    test_client::Kind transport_;
    std::string parent_nonce_;
    PageChannel page_;
    std::unique_ptr<HostProcess> process_;
    std::unique_ptr<PageConnection> main_;
    uint16_t port_ = 0;
    std::string server_nonce_;
    std::string thumbprint_;
};

}  // namespace e2e
