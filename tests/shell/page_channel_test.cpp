// The shell with a page on the other end of its channel: events both ways, listen/unlisten,
// emit_to, invokes answered once, and the exit request ending the loop.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "shell/builder.h"
#include "shell/page_link.h"
#include "shell/runtime.h"
#include "support/runtime.h"
#include "windowing/testing.h"

// The test-side page of the black-box tests, compiled into this program as well.
#include "e2e/support/page_channel.cpp"

namespace shell {
namespace {

// The application's own scheme: pages of its origin are the application's (they answer nothing).
void serve_own_scheme(Builder& builder) {
    builder.register_asynchronous_uri_scheme_protocol("vellorane",
                                                      [](SchemeContext, SchemeRequest, SchemeResponder responder) {
                                                          responder.respond({404, {}, {}});
                                                      });
}

// A webview window showing the application's page under `label`.
Result<void> open_page_window(AppHandle& app, const std::string& label) {
    WindowAttributes w;
    w.label = label;
    w.url = "vellorane://localhost/index.html";
    if (auto window = app.create_webview_window(w); !window) return support::unexpected(window.error());
    return {};
}

// Each test's application runs an event loop of its own: the one a test before it ran is gone.
class ShellPageChannel : public ::testing::Test {
protected:
    void SetUp() override { kesh::testing::reset(); }
};

TEST_F(ShellPageChannel, PageEventsReachListenersAndHostEventsReachThePage) {
    support::Runtime runtime(2);
    async_runtime::set(runtime.executor());
    e2e::PageChannel channel;
    ::setenv(kPageChannelVariable, channel.path().c_str(), 1);
    ::unsetenv("DISPLAY");  // with a display, pages would run in the web engine

    std::vector<std::string> heard;  // main thread only
    CommandTable commands;
    commands.add("unlisten_ping", [](Invoke invoke) {
        auto id = invoke.args.at("id").get<EventId>();
        invoke.app.unlisten(id);
        invoke.responder.resolve(nullptr);
        invoke.responder.resolve("a second answer is ignored");
    });
    commands.add("quit", [](Invoke invoke) {
        invoke.responder.resolve(nullptr);
        EXPECT_TRUE(invoke.app.exit(7).has_value());
    });

    Builder builder;
    serve_own_scheme(builder);
    builder.invoke_handler(commands.handler());
    builder.setup([&](AppHandle& app) -> Result<void> {
        EventId id = app.listen("ping", [app, &heard](const Event& e) {
            heard.emplace_back(e.payload);
            app.emit_to("w1", "pong", nlohmann::json::parse(e.payload));
        });
        app.manage(id);
        if (auto opened = open_page_window(app, "w1"); !opened) return opened;
        EXPECT_FALSE(open_page_window(app, "w1").has_value());  // labels are unique
        return {};
    });
    auto app = builder.build(Context{});
    ASSERT_TRUE(app.has_value());
    AppHandle handle = app->handle();

    auto play_page = [&] {
        auto page = channel.accept();
        if (!page) return std::string("no connection");
        auto load = page->read_load();
        if (!load || (*load)["url"] != "vellorane://localhost/index.html") return std::string("no load line");
        page->emit("ping", {{"n", 1}});
        auto pong = page->read_event("pong");
        if (!pong || (*pong)["payload"] != nlohmann::json{{"n", 1}}) return std::string("no pong");
        auto id = handle.try_state<EventId>();
        auto answer = page->call("unlisten_ping", {{"id", *id}});
        if (!answer || (*answer)["status"] != "ok" || !(*answer)["data"].is_null()) return std::string("bad answer");
        page->emit("ping", {{"n", 2}});  // nobody listens any more
        handle.emit("broadcast", "to everyone");
        auto broadcast = page->read_event("broadcast");
        if (!broadcast || (*broadcast)["payload"] != "to everyone") return std::string("no broadcast");
        auto quit = page->call("quit");
        if (!quit) return std::string("quit unanswered");
        // Exactly one answer per invoke: the next line is not a second answer to unlisten_ping.
        if (auto extra = page->read(std::chrono::milliseconds(0))) return "unexpected line " + extra->dump();
        return std::string("ok");
    };
    auto page_side = std::async(std::launch::async, [&] {
        std::string outcome = play_page();
        handle.exit(7);  // ends the loop also when the page side failed early
        return outcome;
    });

    // The page side finishes within its own read time-outs; the loop ends on its "quit".
    int code = app->run_return(nullptr);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(page_side.get(), "ok");
    EXPECT_EQ(heard, std::vector<std::string>{"{\"n\":1}"});
    ::unsetenv(kPageChannelVariable);
}

TEST_F(ShellPageChannel, WhatAPageEmitsReachesThePagesThatListenToIt) {
    support::Runtime runtime(2);
    async_runtime::set(runtime.executor());
    e2e::PageChannel channel;
    ::setenv(kPageChannelVariable, channel.path().c_str(), 1);
    ::unsetenv("DISPLAY");

    Context context;
    context.access_control = AccessControl{};
    for (const char* key : {"plugin:event|emit", "plugin:event|listen", "plugin:event|unlisten"})
        context.access_control->allowed.push_back({key, {Grant{false, {"*"}, {"*"}, false}}});
    Builder builder;
    serve_own_scheme(builder);
    builder.setup([&](AppHandle& app) -> Result<void> {
        for (const char* label : {"a", "b"}) {
            if (auto opened = open_page_window(app, label); !opened) return opened;
        }
        return {};
    });
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app.has_value());
    AppHandle handle = app->handle();

    auto play_pages = [&]() -> std::string {
        auto a = channel.accept_label("a");
        auto b = channel.accept_label("b");
        if (!a || !b) return "no connection";
        a->read_load();
        b->read_load();
        auto listening = b->call("plugin:event|listen", {{"event", "note"}, {"handler", 1}});
        if (!listening || (*listening)["status"] != "ok") return "listen refused";
        a->emit("note", {{"n", 1}});
        auto heard = b->read_event("note");
        if (!heard || (*heard)["payload"] != nlohmann::json{{"n", 1}}) return "the listening page heard nothing";
        // Lines keep their order, so an event for `a` would come before this answer.
        if (!a->call("plugin:event|listen", {{"event", "other"}})) return "no answer";
        if (auto extra = a->read(std::chrono::milliseconds(0)))
            return "a page that does not listen got " + extra->dump();

        auto stopped = b->call("plugin:event|unlisten", {{"event", "note"}, {"eventId", (*listening)["data"]}});
        if (!stopped || (*stopped)["status"] != "ok") return "unlisten refused";
        auto bad = b->call("plugin:event|unlisten", {{"event", "note"}, {"eventId", "one"}});
        if (!bad || (*bad)["status"] != "error") return "an unlisten without a numeric id was accepted";
        a->emit("note", {{"n", 2}});
        if (!a->call("plugin:event|listen", {{"event", "other"}})) return "no answer";
        if (!b->call("plugin:event|listen", {{"event", "other"}})) return "no answer";
        if (auto extra = b->read(std::chrono::milliseconds(0)))
            return "a page that stopped listening got " + extra->dump();

        // A page that emits right after asking to listen, before the answer, hears its own event.
        const int64_t asked = b->invoke("plugin:event|listen", {{"event", "at-once"}});
        b->emit("at-once", {{"n", 3}});
        auto own = b->read_event("at-once");
        if (!own || (*own)["payload"] != nlohmann::json{{"n", 3}}) return "an emit right after listening was not heard";
        if (!b->await_answer(asked)) return "no answer";
        return "ok";
    };
    auto page_side = std::async(std::launch::async, [&] {
        std::string outcome = play_pages();
        handle.exit(0);
        return outcome;
    });
    EXPECT_EQ(app->run_return(nullptr), 0);
    EXPECT_EQ(page_side.get(), "ok");
    ::unsetenv(kPageChannelVariable);
}

// Commands and listeners that take the page's lines on the page's own thread are served while
// the main thread is busy, in the order the page sent them; a main-thread listener of the same
// event still hears it on the main thread.
TEST_F(ShellPageChannel, PageThreadCommandsAndListenersAreServedWhileTheMainThreadIsBusy) {
    support::Runtime runtime(2);
    async_runtime::set(runtime.executor());
    e2e::PageChannel channel;
    ::setenv(kPageChannelVariable, channel.path().c_str(), 1);
    ::unsetenv("DISPLAY");

    std::promise<void> release_main;
    std::shared_future<void> main_released = release_main.get_future().share();
    std::mutex mutex;
    std::vector<std::string> order;  // what the page-thread handlers saw, in their order
    std::vector<std::string> main_heard;
    std::thread::id main_thread;
    bool page_thread_off_main = true;

    CommandTable commands;
    commands.add("hold_main", [main_released](Invoke invoke) {
        // Bounded, so that a failing page side cannot hang the test.
        bool released = main_released.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        invoke.responder.resolve(released);
    });
    commands.add(
        "note",
        [&](Invoke invoke) {
            std::lock_guard lock(mutex);
            page_thread_off_main = page_thread_off_main && std::this_thread::get_id() != main_thread;
            order.push_back("invoke " + invoke.args.at("n").dump());
            invoke.responder.resolve(invoke.args.at("n"));
        },
        Delivery::page_thread);
    commands.add("quit", [](Invoke invoke) {
        invoke.responder.resolve(nullptr);
        EXPECT_TRUE(invoke.app.exit(0).has_value());
    });

    Builder builder;
    serve_own_scheme(builder);
    builder.invoke_handler(commands.handler(), commands.page_thread_commands());
    builder.setup([&](AppHandle& app) -> Result<void> {
        main_thread = std::this_thread::get_id();
        app.listen(
            "ping",
            [&](const Event& e) {
                std::lock_guard lock(mutex);
                page_thread_off_main = page_thread_off_main && std::this_thread::get_id() != main_thread;
                order.push_back("emit " + std::string(e.payload));
            },
            Delivery::page_thread);
        app.listen("ping", [&](const Event& e) {
            EXPECT_EQ(std::this_thread::get_id(), main_thread);
            main_heard.emplace_back(e.payload);
        });
        return open_page_window(app, "w1");
    });
    auto app = builder.build(Context{});
    ASSERT_TRUE(app.has_value());
    AppHandle handle = app->handle();

    auto play_page = [&] {
        auto page = channel.accept();
        if (!page || !page->read_load()) return std::string("no connection");
        int64_t held = page->invoke("hold_main");
        page->emit("ping", 1);
        int64_t noted = page->invoke("note", {{"n", 2}});
        page->emit("ping", 3);
        auto answer = page->await_answer(noted);
        if (!answer || (*answer)["data"] != 2) return std::string("the page-thread command was not answered");
        release_main.set_value();
        if (!page->await_answer(held)) return std::string("the main thread was not released");
        if (!page->call("quit")) return std::string("quit unanswered");
        return std::string("ok");
    };
    auto page_side = std::async(std::launch::async, [&] {
        std::string outcome = play_page();
        handle.exit(0);
        return outcome;
    });
    app->run_return(nullptr);
    ASSERT_EQ(page_side.get(), "ok");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(page_thread_off_main);
    EXPECT_EQ(order, (std::vector<std::string>{"emit 1", "invoke 2", "emit 3"}));
    EXPECT_EQ(main_heard, (std::vector<std::string>{"1", "3"}));
    ::unsetenv(kPageChannelVariable);
}

// A page slow to read still gets every line while those waiting cost less than the bound: a line
// larger than the bound itself (a long poll's answer with a client's largest frame) joins the
// lines behind the one under way, and the page, reading again, gets each whole and in order.
TEST(ShellPageLink, ALineOfAnySizeJoinsTheLinesWaitingForASlowPage) {
    using namespace std::chrono_literals;
    e2e::PageChannel channel;
    auto link = PageLink::connect(channel.path());
    ASSERT_TRUE(link);
    auto page = channel.accept();
    ASSERT_TRUE(page);
    constexpr size_t kMiB = 1024 * 1024;
    const std::string under_way(kMiB, 'u');  // more than the socket holds: its rest waits in the link
    const std::string waiting(kMiB, 'w');
    const std::string large(PageLink::kMaxWaitingCost + kMiB, 'l');
    for (const auto* line : {&under_way, &waiting, &large}) ASSERT_TRUE(link->send_text(*line)) << line->size();
    EXPECT_FALSE(link->gone());
    for (const auto* line : {&under_way, &waiting, &large}) {
        auto read = page->read_text(30000ms);  // a hang guard
        ASSERT_TRUE(read) << "a line of " << line->size() << " bytes never came";
        EXPECT_TRUE(*read == *line) << "a line of " << line->size() << " bytes came as " << read->size();
    }
}

}  // namespace
}  // namespace shell
