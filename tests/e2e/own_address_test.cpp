// The main window's page runs with the host's own start-up query, whatever a page navigates the
// main view to: the application's page at another address (another query, another path, a query
// rewritten in place and reloaded, one of a foreign page's choosing) loads at the host's own
// address, and serves the clients with the command line's choices.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/virtual_display.h"
#include "testing/http_server.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using testing_support::HttpServer;

constexpr const char* kChosenQuery =
    "?id=main&backgroundWorkerMode=shared-worker&backendEnvironment=local&devToolsMode=open-all&sorvel=true";

TEST(OwnAddress, TheMainPageRunsWithTheHostsOwnQueryWhateverAPageNavigatesTo) {
    PELLORY_VIRTUAL_DISPLAY(display);
    HttpServer web;
    web.serve_page("/foreign.html", "<!doctype html><html><body><p>not the application</p></body></html>");
    FrontEndHost f;
    // Developer tools are on, so that the user may type into the main view's console.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "iframe", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    const Json own = console(*f.user, "main", "location.href");
    ASSERT_TRUE(own.is_string());
    const std::string page = own.get<std::string>().substr(0, own.get<std::string>().find('?'));
    const std::string chosen = Json(page + kChosenQuery).dump();

    struct Case {
        const char* what;
        std::string script;  // run in the application's page
    };
    const Case cases[] = {
        {"the page assigns another query", "location = " + chosen + "; true"},
        {"another path, which the assets answer with the page too",
         "location = " + Json(page.substr(0, page.rfind('/')) + "/elsewhere" + kChosenQuery).dump() + "; true"},
        {"the query is rewritten in place and the page reloads",
         "history.replaceState(null, '', " + Json(kChosenQuery).dump() + "); location.reload(); true"},
        {"a foreign page in the main view goes to the application's page with its own query",
         "location = " + Json(web.base_url() + "/foreign.html").dump() + "; true"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        EXPECT_EQ(console(*f.user, "main", "window.earlier = true; " + c.script), true);
        if (c.script.find("foreign.html") != std::string::npos) {
            console_until(*f.user, "main", "location.pathname === '/foreign.html'");
            EXPECT_EQ(console(*f.user, "main", "location = " + chosen + "; true"), true);
        }
        // A new document of the application's page, at the host's own address.
        EXPECT_EQ(console_until(*f.user, "main",
                                "window.earlier === undefined && location.protocol === 'vellorane:' && "
                                "document.readyState === 'complete' && location.href"),
                  own);
        // It serves the clients (a new document drops the earlier ones).
        ASSERT_NO_FATAL_FAILURE(f.connect_client());
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
        Json echoed = f.ask("echo-" + std::to_string(round), "echo", {{"round", round}});
        EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"round", round}}}})) << echoed;
    }
    ASSERT_NO_FATAL_FAILURE(f.stop());
    // No document ever loaded at a chosen query, however briefly.
    std::istringstream log(f.host->read_stderr_all().value_or(""));
    for (std::string line; std::getline(log, line);) {
        EXPECT_FALSE(line.find("Page loaded") != std::string::npos && line.find("sorvel=true") != std::string::npos)
            << line;
    }
}

}  // namespace
}  // namespace e2e
