#include "bridges/document_api/get_message_for_webview.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "bridges/counter_sink.h"
#include "testing/log_capture.h"

namespace pellory_host::document_api::get_message_for_webview {
namespace {

using Result = support::Expected<std::string, std::string>;

// Each call runs on an io_context that the test turns by hand, so that the interleaving of
// calls is the order in which the test polls them.
class LongPollTest : public ::testing::Test {
protected:
    LongPollTest() {
        auto [text_tx, text_rx] = support::channel::unbounded<std::string>();
        auto [drop_tx, drop_rx] = support::channel::unbounded<document_server::DropAllSignal>();
        client_texts = std::move(text_tx);
        drop_all = std::move(drop_rx);
        server.value.incoming_messages = std::move(text_rx);
        server.value.drop_all_tcp = std::move(drop_tx);
        logs = testing_support::LogCapture::install();
    }
    ~LongPollTest() override { support::log::reset(); }

    std::shared_ptr<std::optional<Result>> call(asio::io_context& ctx, const std::string& worker) {
        auto out = std::make_shared<std::optional<Result>>();
        asio::co_spawn(
            ctx,
            [this, out, worker]() -> asio::awaitable<void> {
                out->emplace(co_await get_message_for_webview(connection, server, worker, monitoring));
            },
            [](std::exception_ptr e) {
                if (e) std::rethrow_exception(e);
            });
        ctx.restart();
        ctx.poll();
        return out;
    }
    void turn(asio::io_context& ctx) {
        ctx.restart();
        ctx.poll();
    }
    std::vector<std::string> counted() {
        std::vector<std::string> out;
        for (auto& r : counters.all()) {
            EXPECT_EQ(r.name, "pellory_shell_host_bg_worker_connector_channel_count");
            out.push_back(r.labels.at("value"));
        }
        return out;
    }
    static std::string text_of(const std::shared_ptr<std::optional<Result>>& r) {
        if (!r->has_value()) return "<pending>";
        return (*r)->has_value() ? (**r).value() : "error: " + (**r).error();
    }

    asio::io_context ctx;
    test_support::Counters counters;
    telemetry::Monitoring monitoring = counters.monitoring();
    ManagedConnectionState connection;
    ManagedServerState server;
    support::channel::Sender<std::string> client_texts;
    support::channel::Receiver<document_server::DropAllSignal> drop_all;
    std::shared_ptr<testing_support::LogCapture> logs;
};

TEST_F(LongPollTest, FirstCallRegistersAndWaitsForTheNextText) {
    EXPECT_EQ(connection.value.debug_text(), "DocumentServerConnectionState { shared_worker_id: None }");
    auto first = call(ctx, "w1");
    EXPECT_EQ(text_of(first), "<pending>");
    EXPECT_EQ(logs->count("Registering a new worker."), 1u);
    EXPECT_EQ(counted(), std::vector<std::string>{"register_new_worker"});
    EXPECT_EQ(connection.value.debug_text(), R"(DocumentServerConnectionState { shared_worker_id: Some("w1") })");

    EXPECT_TRUE(client_texts.send("t1").sent());
    turn(ctx);
    EXPECT_EQ(text_of(first), "t1");

    // Texts queued while nobody waits come one per call, in order, without more records.
    EXPECT_TRUE(client_texts.send("t2").sent());
    EXPECT_TRUE(client_texts.send("t3").sent());
    EXPECT_EQ(text_of(call(ctx, "w1")), "t2");
    EXPECT_EQ(text_of(call(ctx, "w1")), "t3");
    EXPECT_EQ(counted().size(), 1u);
    EXPECT_EQ(logs->records().size(), 1u);
}

TEST_F(LongPollTest, ASecondCallOfTheSameWorkerCancelsTheWaitingOne) {
    auto first = call(ctx, "w1");
    auto second = call(ctx, "w1");
    EXPECT_EQ(text_of(first), "error: Operation was cancelled by a new call");
    EXPECT_EQ(text_of(second), "<pending>");
    EXPECT_EQ(logs->count("Cancelling the pending request"), 1u);
    EXPECT_EQ(counted(), (std::vector<std::string>{"register_new_worker", "replace_with_same_worker"}));
    EXPECT_TRUE(client_texts.send("t").sent());
    turn(ctx);
    EXPECT_EQ(text_of(second), "t");
}

TEST_F(LongPollTest, ANewWorkerDropsEveryConnectionAndTheQueuedTexts) {
    EXPECT_TRUE(client_texts.send("a").sent());
    EXPECT_EQ(text_of(call(ctx, "w1")), "a");
    EXPECT_TRUE(client_texts.send("b").sent());
    EXPECT_TRUE(client_texts.send("c").sent());
    EXPECT_TRUE(client_texts.send("d").sent());
    auto replaced = call(ctx, "w2");
    EXPECT_EQ(text_of(replaced), "<pending>");
    EXPECT_EQ(logs->count("Dropping all TCP connections and draining messages."), 1u);
    EXPECT_TRUE(drop_all.try_recv());
    EXPECT_FALSE(drop_all.try_recv());

    // A waiting call is cancelled by the next worker too; the queue is empty this time.
    auto third = call(ctx, "w3");
    EXPECT_EQ(text_of(replaced), "error: Operation was cancelled by a new call");
    EXPECT_TRUE(drop_all.try_recv());
    EXPECT_EQ(counted(), (std::vector<std::string>{"register_new_worker", "replace_with_different_worker",
                                                   "replace_with_different_worker"}));
    EXPECT_TRUE(client_texts.send("e").sent());
    turn(ctx);
    EXPECT_EQ(text_of(third), "e");  // b, c and d were never delivered
    EXPECT_EQ(connection.value.debug_text(), R"(DocumentServerConnectionState { shared_worker_id: Some("w3") })");
}

TEST_F(LongPollTest, AClosedQueueEndsEveryCallAfterTheRemainingTexts) {
    EXPECT_TRUE(client_texts.send("last").sent());
    client_texts = {};
    drop_all = {};  // the listener has gone: the drop-all signal cannot be delivered either
    EXPECT_EQ(text_of(call(ctx, "w1")), "last");
    EXPECT_EQ(text_of(call(ctx, "w1")), "error: Received 'None' over incoming messages channel");
    EXPECT_EQ(text_of(call(ctx, "w2")), "error: Received 'None' over incoming messages channel");
    EXPECT_EQ(logs->count("failed to send drop_all_tcp signal"), 1u);
}

TEST_F(LongPollTest, ATextArrivingWhileTheCallIsReplacedGoesToTheNewCall) {
    // The old call resumes on its own context; the new call runs on another.
    asio::io_context old_ctx;
    auto old_call = call(old_ctx, "w1");
    EXPECT_TRUE(client_texts.send("racing").sent());  // handed to the old call, which has not resumed yet
    auto new_call = call(ctx, "w1");                  // cancels the old call, then waits for its lock
    EXPECT_EQ(text_of(new_call), "<pending>");
    turn(old_ctx);  // the old call sees the text and its cancellation together
    EXPECT_EQ(text_of(old_call), "error: Operation was cancelled by a new call");
    turn(ctx);
    EXPECT_EQ(text_of(new_call), "racing");
}

// The call answered on the calling thread: only with the registered worker, no call holding a
// state and a text already there; in every other case it changes nothing and the call goes the
// usual way.
TEST_F(LongPollTest, ACallIsAnsweredAtOnceOnlyWhenNothingStandsInItsWay) {
    auto at_once = [&](const std::string& worker) {
        auto r = answer_at_once(connection, server, worker);
        if (!r) return std::string("<usual way>");
        return r->has_value() ? r->value() : "error: " + r->error();
    };
    EXPECT_TRUE(client_texts.send("t1").sent());
    EXPECT_EQ(at_once("w1"), "<usual way>");  // no worker yet: registering logs and counts
    EXPECT_EQ(text_of(call(ctx, "w1")), "t1");

    EXPECT_EQ(at_once("w1"), "<usual way>");  // nothing queued
    EXPECT_TRUE(client_texts.send("t2").sent());
    EXPECT_EQ(at_once("w2"), "<usual way>");  // another worker: the connections are dropped the usual way
    EXPECT_EQ(at_once("w1"), "t2");

    auto waiting = call(ctx, "w1");
    EXPECT_TRUE(client_texts.send("t3").sent());  // handed to the waiting call, which has not resumed
    EXPECT_EQ(at_once("w1"), "<usual way>");      // a call waits: it must be replaced the usual way
    turn(ctx);
    EXPECT_EQ(text_of(waiting), "t3");

    // Answered at once, with the call's token replaced as a new call replaces it.
    auto token = connection.value.cancellation_token;
    EXPECT_TRUE(client_texts.send("t4").sent());
    EXPECT_EQ(at_once("w1"), "t4");
    EXPECT_TRUE(token->is_cancelled());
    EXPECT_NE(connection.value.cancellation_token, token);

    EXPECT_EQ(counted(), std::vector<std::string>{"register_new_worker"});
    EXPECT_EQ(logs->records().size(), 1u);
}

}  // namespace
}  // namespace pellory_host::document_api::get_message_for_webview
