#pragma once
// Runs the document server in-process on its own runtime, with connection threads beside it as
// the host runs it, and with the parent, the page and the telemetry played by the test.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridges/counter_sink.h"
#include "bridges/document_api/document_server.h"
#include "support/runtime.h"

namespace test_support {

namespace ds = pellory_host::document_api::document_server;

class ServerHarness {
public:
    // backlog: what waits for the page is capped by it (the test's page reports what it takes).
    explicit ServerHarness(ds::DocumentServer config,
                           std::shared_ptr<pellory_host::document_api::backlog::Backlog> backlog = nullptr)
        : runtime_(2), backlog_(backlog) {
        auto [nonce_tx, nonce_rx] = support::channel::oneshot<std::string>();
        auto [page_tx, page_rx] = support::channel::unbounded<std::string>();
        auto [text_tx, text_rx] = support::channel::unbounded<std::string>();
        auto [drop_tx, drop_rx] = support::channel::unbounded<ds::DropAllSignal>();
        parent_nonce_ = std::move(nonce_tx);
        page_ = std::move(page_tx);
        client_texts_ = std::move(text_rx);
        drop_all_ = std::move(drop_tx);
        ds::Services services;
        services.write_record = [this](const pellory_host::stdio_api::StdioMessage& record) {
            std::lock_guard lock(mutex_);
            records_.emplace_back(pellory_host::stdio_api::type_name(record.type), record.value);
            cv_.notify_all();
        };
        services.monitoring = counters.monitoring();
        connection_threads_ =
            std::make_shared<pellory_host::document_api::connection_threads::ConnectionThreads>(runtime_.executor(), 2);
        services.connection_threads = connection_threads_;
        ds::start(runtime_.executor(), config,
                  ds::Links{std::move(nonce_rx), std::move(page_rx), std::move(text_tx), std::move(drop_rx),
                            std::move(backlog)},
                  std::move(services));
    }
    // In the host's order: the connection threads end before the runtime that serves the
    // listener and the routes.
    ~ServerHarness() {
        connection_threads_->stop();
        runtime_.shutdown();
    }

    // The value of the record of this type, waiting up to 5 s.
    std::optional<std::string> wait_record(const std::string& type) {
        std::unique_lock lock(mutex_);
        std::optional<std::string> found;
        // Hang guards, not deadlines: a loaded machine can take seconds to make a certificate.
        cv_.wait_for(lock, std::chrono::seconds(30), [&] {
            for (auto& [t, v] : records_)
                if (t == type) found = v;
            return found.has_value();
        });
        return found;
    }
    std::vector<std::pair<std::string, std::string>> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    uint16_t port() {
        auto p = wait_record("port");
        return p ? static_cast<uint16_t>(std::stoi(*p)) : 0;
    }

    void send_parent_nonce(std::string nonce) { ASSERT_TRUE(std::move(parent_nonce_).send(std::move(nonce)).sent()); }
    void close_parent_nonce() { parent_nonce_ = {}; }
    void page_sends(std::string text) { ASSERT_TRUE(page_.send(std::move(text)).sent()); }
    std::optional<std::string> page_receives() {
        auto text = client_texts_.recv_blocking(std::chrono::seconds(30));
        if (text && backlog_) backlog_->taken();
        return text;
    }
    void drop_all() { ASSERT_TRUE(drop_all_.send(ds::DropAllSignal{}).sent()); }
    std::shared_ptr<pellory_host::document_api::connection_threads::ConnectionThreads> connection_threads() {
        return connection_threads_;
    }

    Counters counters;

private:
    support::Runtime runtime_;
    // After the runtime: let go before its io_context is.
    std::shared_ptr<pellory_host::document_api::connection_threads::ConnectionThreads> connection_threads_;
    std::shared_ptr<pellory_host::document_api::backlog::Backlog> backlog_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, std::string>> records_;
    support::channel::OneshotSender<std::string> parent_nonce_;
    support::channel::Sender<std::string> page_;
    support::channel::Receiver<std::string> client_texts_;
    support::channel::Sender<ds::DropAllSignal> drop_all_;
};

}  // namespace test_support
