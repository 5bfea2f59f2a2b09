// The main view stays on the application's page: a page's navigation of it, or of a frame in it,
// to an ordinary foreign page (an assignment to location, a link click, a replacement of the
// location, a frame), to about:blank or to a data: address is refused before anything is asked
// of the foreign server, with a warning naming the address. The application's document stays
// and its relay goes on: clients' requests are answered and new clients are taken.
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

TEST(MainView, StaysOnTheApplicationsPageWhateverAPageNavigatesItTo) {
    PELLORY_VIRTUAL_DISPLAY(display);
    HttpServer web;
    web.serve_page("/page.html", "<!doctype html><html><body><p>an ordinary page</p></body></html>");
    FrontEndHost f;
    // Developer tools are on, so that the user may type into the main view's console.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "iframe", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    const Json own = console(*f.user, "main", "location.href");
    ASSERT_TRUE(own.is_string());
    const std::string page = web.base_url() + "/page.html";

    struct Case {
        const char* what;
        std::string address;
        std::string script;  // run in the application's page; goes to `address`
    };
    const Case cases[] = {
        {"an assignment to location", page + "?via=location", "location = ADDRESS"},
        {"a link click", page + "?via=link",
         "const a = document.createElement('a'); a.href = ADDRESS; document.body.appendChild(a); a.click()"},
        {"a replacement of the location", page + "?via=replace", "location.replace(ADDRESS)"},
        {"a frame inside the page", page + "?via=frame",
         "const frame = document.createElement('iframe'); frame.src = ADDRESS; document.body.appendChild(frame)"},
        {"about:blank", "about:blank", "location = ADDRESS"},
        {"a data: address", "data:text/html,<p>not the application</p>", "location = ADDRESS"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        std::string script = c.script;
        script.replace(script.find("ADDRESS"), 7, Json(c.address).dump());
        EXPECT_EQ(console(*f.user, "main", "window.earlier = true; " + script + "; true"), true);
        ASSERT_TRUE(f.host->read_stderr_matching([&](const std::string& line) {
            return line.find("The main view stays on the application's page") != std::string::npos &&
                   line.find("label=main") != std::string::npos && line.find(c.address) != std::string::npos;
        })) << "the host never refused the navigation";
        // The application's document is still the one in the view ...
        EXPECT_EQ(console(*f.user, "main", "window.earlier === true && location.href"), own);
        // ... its relay answers the client's request ...
        Json echoed = f.ask("echo-" + std::to_string(round), "echo", {{"round", round}});
        EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"round", round}}}})) << echoed;
        // ... and takes a new client.
        ASSERT_NO_FATAL_FAILURE(f.connect_client());
        EXPECT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    }
    ASSERT_NO_FATAL_FAILURE(f.stop());
    // Each navigation was refused before its request: the foreign server was never asked.
    EXPECT_TRUE(web.requests().empty()) << web.requests().front().path;
}

}  // namespace
}  // namespace e2e
