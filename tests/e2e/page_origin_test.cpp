// Pages as the built host meets them on the page channel, inside and outside the application:
// listens of other origins are refused, a page's listeners stay within their bounds, and the
// label of the application's main window stays its own for the life of the process.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;

struct Host {
    e2e::PageChannel channel;
    e2e::HostProcess process{e2e::page_host_options(channel, {"--transport", "tcp"})};
    std::unique_ptr<e2e::PageConnection> main = channel.accept_label("main");

    ~Host() {
        process.close_stdin();
        e2e::expect_exit_zero(process);
    }

    // A window of the main page, with its page.
    std::unique_ptr<e2e::PageConnection> open_window(const std::string& label) {
        auto made = main->call(
            "plugin:webview|create_webview_window",
            {{"options",
              {{"label", label}, {"url", "vellorane://localhost/index.html?id=" + label}, {"visible", false}}}});
        EXPECT_TRUE(made);
        if (!made || (*made)["status"] != "ok") return nullptr;
        auto page = channel.accept_label(label);
        if (page) page->read_load();
        return page;
    }
};

std::optional<json> listen(e2e::PageConnection& page, const std::string& event,
                           const std::string& origin = "vellorane://localhost") {
    return page.await_answer(page.invoke("plugin:event|listen", {{"event", event}, {"handler", 1}}, origin));
}

TEST(PageOrigins, ListensAreRefusedToOtherOriginsAndBoundedForTheApplicationsPages) {
    Host host;
    ASSERT_TRUE(host.main && host.main->read_load());
    auto other = host.open_window("w-1");
    ASSERT_TRUE(other);

    struct Case {
        const char* name;
        std::string event, origin;
        std::string error;  // empty: listened
    };
    const std::vector<Case> cases{
        {"another origin, a large name", std::string(1 << 20, 'e'), "https://evil.example",
         "Command plugin:event|listen not allowed by ACL"},
        {"another origin", "heard", "https://evil.example", "Command plugin:event|listen not allowed by ACL"},
        {"a name past the bound", std::string(1025, 'n'), "vellorane://localhost",
         "invalid args `event` for command `listen`: an event name is at most 1024 bytes"},
        {"a name at the bound", std::string(1024, 'n'), "vellorane://localhost", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = listen(*other, c.event, c.origin);
        ASSERT_TRUE(answer);
        if (c.error.empty()) {
            EXPECT_EQ((*answer)["status"], "ok") << *answer;
        } else {
            EXPECT_EQ((*answer)["error"], c.error);
        }
    }
    // The refused listen of "heard" did not make the page hear it (the call after the emit is
    // answered once the emit is through); a listen of its own does.
    ASSERT_TRUE(host.main->emit("heard", 1));
    ASSERT_TRUE(host.main->call("plugin:window|get_all_windows"));
    ASSERT_TRUE(listen(*other, "heard"));
    ASSERT_TRUE(host.main->emit("heard", 2));
    auto heard = other->read_event("heard");
    ASSERT_TRUE(heard);
    EXPECT_EQ((*heard)["payload"], 2);

    // 1000 listeners a page: the two above and 998 more; the next is refused until one goes.
    std::vector<int64_t> calls;
    for (int i = 0; i < 998; ++i)
        calls.push_back(other->invoke("plugin:event|listen", {{"event", "e"}, {"handler", 1}}));
    std::optional<json> last;
    for (auto call : calls) ASSERT_EQ((last = other->await_answer(call)).value()["status"], "ok");
    auto refused = listen(*other, "e");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["error"], "too many event listeners: a page listens to at most 1000 at a time");
    EXPECT_EQ(listen(*host.main, "e").value()["status"], "ok") << "the bound is each page's own";
    auto gone = other->call("plugin:event|unlisten", {{"event", "e"}, {"eventId", (*last)["data"]}});
    ASSERT_TRUE(gone);
    EXPECT_EQ((*gone)["status"], "ok");
    EXPECT_EQ(listen(*other, "e").value()["status"], "ok");
}

TEST(PageOrigins, NoWindowOfAPageTakesTheMainLabelEvenOnceTheMainWindowIsGone) {
    Host host;
    ASSERT_TRUE(host.main && host.main->read_load());
    auto other = host.open_window("w-1");
    ASSERT_TRUE(other);
    const json main_window = {{"options", {{"label", "main"}, {"url", "index.html"}, {"visible", false}}}};
    auto taken = other->call("plugin:webview|create_webview_window", main_window);
    ASSERT_TRUE(taken);
    EXPECT_EQ((*taken)["error"], "the label `main` belongs to a window of the application");

    auto closed = host.main->call("plugin:window|destroy");
    ASSERT_TRUE(closed);
    ASSERT_EQ((*closed)["status"], "ok");
    taken = other->call("plugin:webview|create_webview_window", main_window);
    ASSERT_TRUE(taken);
    EXPECT_EQ((*taken)["error"], "the label `main` belongs to a window of the application");
    auto windows = other->call("plugin:window|get_all_windows");
    ASSERT_TRUE(windows);
    EXPECT_EQ((*windows)["data"], json({"w-1"}));
}

}  // namespace
