#include "bridges/webview_listener.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "shell/app_core.h"
#include "support/log.h"

using pellory_host::webview_listener::WebviewListener;

namespace {

class ErrorCount : public support::log::Layer {
public:
    void on_record(const support::log::Record& r) override {
        std::lock_guard lock(mutex);
        if (r.level != support::log::Level::Error || r.message != "Failed to forward webview's message ") return;
        ++errors;
        for (const auto& [name, value] : r.fields)
            if (name == "err") last_err = value.dump();
    }
    std::mutex mutex;
    int errors = 0;
    std::string last_err;
};

struct ListenerFixture : ::testing::Test {
    shell::AppHandle app{std::make_shared<shell::AppCore>()};
    std::shared_ptr<ErrorCount> log = std::make_shared<ErrorCount>();
    void SetUp() override { support::log::install(nullptr, {log}); }
    void TearDown() override { support::log::reset(); }
    void page_emits(const std::string& payload, const std::string& label = "main") {
        app.core().events.dispatch("line-for-stdout", payload, label);
    }
};

}  // namespace

TEST_F(ListenerFixture, ForwardsStringPayloadsOfEveryPageInEmissionOrder) {
    auto [tx, rx] = support::channel::unbounded<std::string>();
    auto listener = WebviewListener::create(app, "line-for-stdout", std::move(tx));
    for (int i = 0; i < 100; ++i) page_emits(nlohmann::json("line " + std::to_string(i)).dump());
    page_emits("\"\"");
    page_emits("{\"not\":\"a string\",\"secret\":\"s3cr3t\"}");
    page_emits("\"from another window\"", "w-1");
    app.emit("line-for-stdout", "from the host itself");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(rx.try_recv(), "line " + std::to_string(i));
    EXPECT_EQ(rx.try_recv(), "");
    EXPECT_EQ(rx.try_recv(), "from another window");
    EXPECT_EQ(rx.try_recv(), "from the host itself");
    EXPECT_EQ(rx.try_recv(), std::nullopt);
    EXPECT_EQ(log->errors, 1);
    // A payload is never copied into the record, only its length.
    EXPECT_EQ(log->last_err.find("s3cr3t"), std::string::npos) << log->last_err;
    EXPECT_NE(log->last_err.find("(36 bytes)"), std::string::npos) << log->last_err;
}

TEST_F(ListenerFixture, ClosedQueueLogsEachLaterPayload) {
    auto [tx, rx] = support::channel::unbounded<std::string>();
    auto listener = WebviewListener::create(app, "line-for-stdout", std::move(tx));
    rx.close();
    page_emits("\"a\"");
    page_emits("\"b\"");
    EXPECT_EQ(log->errors, 2);
}

TEST_F(ListenerFixture, DroppingTheListenerStopsForwardingAndClosesTheQueue) {
    auto [tx, rx] = support::channel::unbounded<std::string>();
    {
        auto listener = WebviewListener::create(app, "line-for-stdout", std::move(tx));
        page_emits("\"kept\"");
    }
    page_emits("\"after\"");
    EXPECT_EQ(rx.try_recv(), "kept");
    EXPECT_EQ(rx.recv_blocking(std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(log->errors, 0);
}
