// The application's pages run with their view's own start-up query, whatever a page navigates the
// view to: a navigation of the main view to the application's page at another query (an
// assignment, another path that the assets answer with the page too, a reload after the query
// was rewritten in place, a step back through the history) is refused before anything of it
// loads, and the page stays; a page that rewrote its address in place is loaded again at the
// view's own address. Either way the page serves the clients with the command line's choices. The refusal comes before
// the navigation's request, so no document at a chosen query ever gets a byte, however busy the machine: the
// application's scheme is never asked for a chosen address, and no load of one starts. A window whose address the
// engine writes otherwise (a space as "%20") loads once.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kChosenQuery =
    "?id=main&backgroundWorkerMode=shared-worker&backendEnvironment=local&devToolsMode=open-all&sorvel=true";
constexpr const char* kOwnQueryOnly = "The application's page runs with its view's own start-up query only";

// Whether the record tells of a load of the view that started: one that completed or one that failed.
bool load_record(const std::string& line, const std::string& label) {
    return (line.find("Page loaded") != std::string::npos || line.find("Page failed to load") != std::string::npos) &&
           line.find("label=" + label + " ") != std::string::npos;
}

// No load of a chosen address started in the main view (none completed, none was cut short), and
// the application's scheme was never asked for one.
void expect_no_chosen_load(const std::string& line) {
    EXPECT_FALSE(load_record(line, "main") && line.find("sorvel=true") != std::string::npos) << line;
    EXPECT_EQ(line.find("Asset `chosen-"), std::string::npos) << line;
}

TEST(OwnAddress, TheMainPageRunsWithTheHostsOwnQueryWhateverAPageNavigatesTo) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    // The asset server says at debug level when it answers a path with the page.
    f.env = {{"PELLORY_LOG", "info,shell::web_engine=debug,pellory_host=debug"}};
    // Developer tools are on, so that the user may type into the main view's console.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "iframe", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    const Json own = console(*f.user, "main", "location.href");
    ASSERT_TRUE(own.is_string());
    const std::string origin = "vellorane://localhost";
    // A chosen address at a path of its own, which the assets answer with the page: the asset
    // server's record tells if it was ever asked for it.
    auto chosen = [](int round) { return "/chosen-" + std::to_string(round) + kChosenQuery; };

    struct Case {
        const char* what;
        std::string script;  // run in the application's page, with CHOSEN for the round's address
        bool reloaded;       // whether the view loads its own address again, or keeps its document
    };
    const Case cases[] = {
        {"the page assigns another query at its own path",
         "location = " + Json(origin + "/index.html" + kChosenQuery).dump(), false},
        {"the page assigns another path and query", "location = CHOSEN", false},
        {"the address is rewritten in place and the page reloads",
         "history.replaceState(null, '', CHOSEN); location.reload()", true},
        {"the address is rewritten in place as a new history entry", "history.pushState(null, '', CHOSEN)", true},
        {"a step back through the history to that entry", "history.back()", false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        std::string script = c.script;
        if (size_t at = script.find("CHOSEN"); at != std::string::npos)
            script.replace(at, 6, Json(origin + chosen(round)).dump());
        EXPECT_EQ(console(*f.user, "main", "window.earlier = true; " + script + "; true"), true);
        // The host refused the navigation, or the address rewritten in place.
        ASSERT_TRUE(f.host->read_stderr_matching([](const std::string& line) {
            expect_no_chosen_load(line);
            return line.find(kOwnQueryOnly) != std::string::npos && line.find("sorvel=true") != std::string::npos;
        })) << "the host never refused the chosen query";
        // The application's page, at the host's own address: a new document, or the one there was.
        EXPECT_EQ(console_until(*f.user, "main",
                                std::string(c.reloaded ? "window.earlier === undefined" : "window.earlier === true") +
                                    " && location.protocol === 'vellorane:' && document.readyState === 'complete' && "
                                    "location.href"),
                  own);
        // It serves the clients (a new document drops the earlier ones).
        if (!c.reloaded) {
            Json echoed = f.ask("kept-" + std::to_string(round), "echo", {{"kept", round}});
            EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"kept", round}}}})) << echoed;
        }
        ASSERT_NO_FATAL_FAILURE(f.connect_client());
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
        Json echoed = f.ask("echo-" + std::to_string(round), "echo", {{"round", round}});
        EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"round", round}}}})) << echoed;
    }
    ASSERT_NO_FATAL_FAILURE(f.stop());
    // The refusal comes before the request, whatever the load on the machine.
    std::istringstream log(f.host->read_stderr_all().value_or(""));
    for (std::string line; std::getline(log, line);) expect_no_chosen_load(line);
}

TEST(OwnAddress, AWindowWhoseAddressTheEngineRewritesLoadsOnce) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    ASSERT_NO_FATAL_FAILURE(f.start(display, "shared-worker", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    // The main page opens a window whose address has a space in its query.
    const std::string address =
        "vellorane://localhost/index.html?id=w-spaced&backgroundWorkerMode=shared-worker&devToolsMode=enable&"
        "features=Plugin Unknown";
    EXPECT_EQ(console(*f.user, "main",
                      "window.__PELLORY__.core.invoke('plugin:webview|create_webview_window', { options: { label: "
                      "'w-spaced', url: " +
                          Json(address).dump() + ", visible: false, devtools: true } }); true"),
              true);
    std::string loaded;
    ASSERT_TRUE(f.host->read_stderr_matching([&](const std::string& line) {
        EXPECT_EQ(line.find(kOwnQueryOnly), std::string::npos) << line;
        if (!load_record(line, "w-spaced")) return false;
        loaded = line;
        return true;
    })) << "the window's page never loaded";
    EXPECT_NE(loaded.find("Page loaded"), std::string::npos) << loaded;
    // Its page reads its address as the engine writes it, and has run to the end of its start.
    std::string written = address;
    written.replace(written.find(' '), 1, "%20");
    EXPECT_EQ(console_until(*f.user, "w-spaced",
                            "document.title === 'Webview w-spaced' && document.readyState === 'complete' && "
                            "location.href"),
              written);
    // The host still answers its clients; the window's page was never loaded again.
    Json echoed = f.ask("echo", "echo", {{"after", "window"}});
    EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"after", "window"}}}})) << echoed;
    ASSERT_NO_FATAL_FAILURE(f.stop());
    std::istringstream log(f.host->read_stderr_all().value_or(""));
    for (std::string line; std::getline(log, line);) {
        EXPECT_FALSE(load_record(line, "w-spaced")) << line;
        EXPECT_EQ(line.find(kOwnQueryOnly), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace e2e
