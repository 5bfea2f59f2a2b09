// The application's page in the main view keeps its bridge when a navigation of that view never
// commits (to an answer without content, to a top-level data: address; the host refuses both
// before they start, and the engine would give them up): the page stays on screen, and its relay
// between the companion clients and the front end goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/virtual_display.h"
#include "testing/http_server.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using testing_support::HttpServer;
using namespace std::chrono_literals;

TEST(UncommittedNavigation, TheMainPageKeepsRelayingWhenItsViewsNavigationNeverCommits) {
    PELLORY_VIRTUAL_DISPLAY(display);
    HttpServer web;
    web.set_status(204);  // every address it does not serve a page at answers without content
    FrontEndHost f;
    // Developer tools are on, so that the user may type into the main view's console.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "iframe", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    const Json own = console(*f.user, "main", "location.href");
    ASSERT_TRUE(own.is_string());

    struct Case {
        const char* what;
        std::string address;
    };
    const Case cases[] = {
        {"an answer without content", web.base_url() + "/no-content"},
        {"a data: address at the top", "data:text/html,<p>not shown</p>"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        EXPECT_EQ(console(*f.user, "main", "location = " + Json(c.address).dump() + "; true"), true);
        // The navigation is over once the host refused it, or the view reports it failed.
        ASSERT_TRUE(f.host->read_stderr_matching([&](const std::string& line) {
            return (line.find("Page failed to load") != std::string::npos ||
                    line.find("The main view stays on the application's page") != std::string::npos) &&
                   line.find("label=main") != std::string::npos;
        })) << "the navigation never ended";
        // The application's document is still the one on screen.
        EXPECT_EQ(console(*f.user, "main", "location.href"), own);

        // A client's request goes through the page to the front end and back ...
        Json echoed = f.ask("echo-" + std::to_string(round), "echo", {{"round", round}});
        EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"round", round}}}})) << echoed;
        // ... and a new client is answered.
        ASSERT_NO_FATAL_FAILURE(f.connect_client());
        EXPECT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    }
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

}  // namespace
}  // namespace e2e
