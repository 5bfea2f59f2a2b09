// Pages as a web view meets the host: assets fetched over the custom scheme from the embedded
// front end, and built-in commands answered only as the access-control list allows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string built_file(const fs::path& relative) {
    std::ifstream in(fs::path(PELLORY_FRONTEND_DIST) / relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The largest script of the front end's build output, as its path below the output folder.
fs::path largest_script() {
    fs::path best;
    uintmax_t size = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(PELLORY_FRONTEND_DIST) / "assets")) {
        if (e.path().extension() == ".js" && (best.empty() || e.file_size() > size)) {
            best = fs::relative(e.path(), PELLORY_FRONTEND_DIST);
            size = e.file_size();
        }
    }
    return best;
}

struct Host {
    e2e::PageChannel channel;
    e2e::HostProcess process{e2e::page_host_options(channel, {})};
    std::unique_ptr<e2e::PageConnection> main = channel.accept_label("main");

    ~Host() {
        process.close_stdin();
        e2e::expect_exit_zero(process);
    }
};

TEST(AssetServer, PagesAndScriptsComeFromTheEmbeddedFrontEnd) {
    Host host;
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.main->read_load());
    const std::string index = built_file("index.html");
    const fs::path script = largest_script();
    ASSERT_FALSE(script.empty());
    struct Case {
        std::string uri;
        std::string method;
        std::string body;
        const char* mime;
    };
    const std::vector<Case> cases = {
        {"vellorane://localhost/", "GET", index, "text/html"},
        {"vellorane://localhost/index.html?x#y", "GET", index, "text/html"},
        {"vellorane://localhost/background.html#frag", "GET", built_file("background.html"), "text/html"},
        {"vellorane://localhost/no/such/page", "GET", index, "text/html"},
        {"vellorane://localhost/" + script.generic_string(), "GET", built_file(script), "text/javascript"},
        {"vellorane://localhost/" + script.generic_string(), "POST", built_file(script), "text/javascript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.uri);
        auto answer = host.main->fetch(c.uri, c.method, c.method == "POST" ? "ignored body" : "");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->headers,
                  (std::vector<std::pair<std::string, std::string>>{
                      {"Access-Control-Allow-Origin", "vellorane://localhost"}, {"Content-Type", c.mime}}));
        EXPECT_EQ(answer->body, c.body);
    }
}

TEST(AccessControl, BuiltInCommandsAreAnsweredAsTheListAllows) {
    Host host;
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.main->read_load());
    auto& page = *host.main;

    struct Case {
        std::string command;
        json args;
        std::string origin;
        std::string error;  // empty: answered with ok
    };
    const std::vector<Case> cases = {
        {"plugin:window|set_size",
         {{"value", {{"Logical", {{"width", 300}, {"height", 200}}}}}},
         "vellorane://localhost",
         ""},
        {"plugin:window|inner_size", json::object(), "vellorane://localhost", ""},
        {"plugin:window|is_decorated", json::object(), "vellorane://localhost", ""},
        {"plugin:event|emit", {{"event", "hello"}, {"payload", 1}}, "vellorane://localhost", ""},
        {"plugin:window|close", json::object(), "vellorane://localhost",
         "Command plugin:window|close not allowed by ACL"},
        {"plugin:image|new", json::object(), "vellorane://localhost", "Command plugin:image|new not allowed by ACL"},
        {"plugin:global-shortcut|register",
         {{"shortcut", "Alt+A"}},
         "vellorane://localhost",
         "Command plugin:global-shortcut|register not allowed by ACL"},
        {"plugin:shell|execute", json::object(), "vellorane://localhost",
         "Command plugin:shell|execute not allowed by ACL"},
        {"plugin:nothing|here", json::object(), "vellorane://localhost",
         "Command plugin:nothing|here not allowed by ACL"},
        {"plugin:window|destroy",
         {{"label", "w-other"}},
         "vellorane://localhost",
         "Command plugin:window|destroy not allowed by ACL"},
        {"plugin:opener|open_url", {{"url", "tel:+15550100"}}, "vellorane://localhost", ""},
        {"plugin:opener|open_url",
         {{"url", "file:///etc/passwd"}},
         "vellorane://localhost",
         "Not allowed to open url file:///etc/passwd"},
        {"plugin:shell|open", {{"path", "https://example.invalid/x"}}, "vellorane://localhost", ""},
        // Pages of any other origin get no built-in command and none of the application's own.
        {"plugin:window|set_size",
         {{"value", {{"Logical", {{"width", 1}, {"height", 1}}}}}},
         "https://evil.example",
         "Command plugin:window|set_size not allowed by ACL"},
        {"get_platform_type", json::object(), "https://evil.example", "Command get_platform_type not allowed by ACL"},
        {"get_platform_type", json::object(), "vellorane://localhost", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump() + " from " + c.origin);
        auto answer = page.await_answer(page.invoke(c.command, c.args, c.origin));
        ASSERT_TRUE(answer);
        if (c.error.empty()) {
            EXPECT_EQ((*answer)["status"], "ok") << answer->dump();
        } else {
            EXPECT_EQ((*answer)["status"], "error");
            EXPECT_EQ((*answer)["error"], c.error);
        }
    }
    // "mailto:" followed by nothing fails the shell plugin's own validation.
    auto mail = page.call("plugin:shell|open", {{"path", "mailto:"}});
    ASSERT_TRUE(mail);
    EXPECT_EQ((*mail)["error"], "Not allowed to open path mailto:");
}

// The shell plugin's validation of an address to open takes one pass over it: a page that gives
// a megabyte of address gets its answer, and the host answers the next call.
TEST(AccessControl, AMegabyteAddressToOpenIsAnsweredAndTheHostLives) {
    Host host;
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.main->read_load());
    auto& page = *host.main;
    const std::string long_rest(1024 * 1024, 'a');
    struct Case {
        std::string path;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://" + long_rest, true},
        {"mailto:" + long_rest + "@example.invalid", true},
        {"https://" + long_rest + "\n", false},
        {"https://-" + long_rest, false},
        {"file:///" + long_rest, false},
        {"tel:1", false},
        {"tel:12", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 24) + "... (" + std::to_string(c.path.size()) + " bytes)");
        auto answer = page.call("plugin:shell|open", {{"path", c.path}});
        ASSERT_TRUE(answer);
        if (c.opened) {
            EXPECT_EQ((*answer)["status"], "ok");
        } else {
            EXPECT_EQ((*answer)["error"], "Not allowed to open path " + c.path);
        }
        auto next = page.call("get_platform_type");
        ASSERT_TRUE(next);
        EXPECT_EQ((*next)["data"], "macos");
    }
}

TEST(AccessControl, PagesCreateWindowsOfTheirOwnOriginAndCloseOnlyTheirOwn) {
    Host host;
    ASSERT_TRUE(host.main);
    ASSERT_TRUE(host.main->read_load());
    auto& main = *host.main;

    auto remote = main.call("plugin:webview|create_webview_window",
                            {{"options", {{"label", "w-remote"}, {"url", "https://example.invalid/"}}}});
    ASSERT_TRUE(remote);
    EXPECT_EQ((*remote)["status"], "error");

    const std::string url = "vellorane://localhost/index.html?id=w-1";
    auto made =
        main.call("plugin:webview|create_webview_window",
                  {{"options", {{"label", "w-1"}, {"url", url}, {"width", 0}, {"height", 0}, {"visible", false}}}});
    ASSERT_TRUE(made);
    ASSERT_EQ((*made)["status"], "ok") << made->dump();
    auto child = host.channel.accept_label("w-1");
    ASSERT_TRUE(child);
    auto load = child->read_load();
    ASSERT_TRUE(load);
    EXPECT_EQ((*load)["url"], url);

    auto windows = main.call("plugin:window|get_all_windows");
    ASSERT_TRUE(windows);
    EXPECT_EQ((*windows)["data"], json({"main", "w-1"}));

    auto other = child->call("plugin:window|destroy", {{"label", "main"}});
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)["error"], "Command plugin:window|destroy not allowed by ACL");
    auto own = child->call("plugin:window|destroy");
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)["status"], "ok");

    auto left = main.call("plugin:window|get_all_windows");
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["data"], json({"main"}));
}

}  // namespace
