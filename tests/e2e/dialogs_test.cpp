// No page hangs its view with a dialog that no one can answer: in the application's main page and
// in a created window showing a foreign page, a page that prints, alerts, confirms, prompts,
// opens a file or colour chooser, asks for a permission, opens a select's list, meets a request
// for credentials or leaves a page with a beforeunload handler is answered at once, as a web view
// with no user interface answers it (printing refused, alert returned, confirm false, prompt
// null, choosers and credentials cancelled, permission denied, the list closed with its value
// kept, leaving goes ahead); a warning names the view and the address, and the relay answers a
// client within a second after each.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/virtual_display.h"
#include "testing/http_server.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using testing_support::HttpServer;

enum class Place { MainPage, ForeignWindow, Both };

struct Case {
    const char* dialog;  // as the warning names it
    Place place;
    // Run in the view's page (`BASE` stands for the test server's address): its value is what the
    // page got at once ...
    std::string script;
    Json got;
    // ... and, when set, this one's value is what the page got once the warning is out (retried
    // until it is neither null nor false).
    std::string later = "";
    Json got_later = nullptr;
    // Whether the page's new document ends the clients' connections (they connect again).
    bool new_document_ends_clients = false;
};

const Case kCases[] = {
    {"print", Place::Both, "window.print(); ['printed']", {"printed"}},
    {"alert", Place::Both, "alert('Hello'); ['returned']", {"returned"}},
    {"confirm", Place::Both, "[confirm('Go on?')]", {false}},
    {"prompt", Place::Both, "[prompt('Your name?', 'a default')]", {nullptr}},
    {"file-chooser",
     Place::Both,
     "(() => { const input = document.createElement('input'); input.type = 'file'; "
     "input.addEventListener('cancel', () => window.chosen = 'cancelled'); "
     "input.addEventListener('change', () => window.chosen = 'changed'); document.body.appendChild(input); "
     "input.click(); return ['clicked']; })()",
     {"clicked"},
     "window.chosen",
     "cancelled"},
    // The input is laid out before the click: one without a box opens no chooser.
    {"colour-chooser",
     Place::Both,
     "(() => { const input = document.createElement('input'); input.type = 'color'; input.value = '#123456'; "
     "document.body.appendChild(input); input.getBoundingClientRect(); window.colour = input; input.click(); "
     "return [input.type]; })()",
     {"color"},
     "window.colour.value",
     "#123456"},
    {"permission",
     Place::Both,
     "Notification.requestPermission().then(p => window.permitted = p, e => window.permitted = e.name); "
     "['asked']",
     {"asked"},
     "window.permitted",
     "denied"},
    // A select's list, which a page's own mousedown opens.
    {"option-menu",
     Place::Both,
     "(() => { const select = document.createElement('select'); "
     "select.innerHTML = '<option>a</option><option>b</option>'; document.body.appendChild(select); "
     "select.getBoundingClientRect(); window.selected = select; "
     "select.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 })); "
     "return [select.value]; })()",
     {"a"},
     "window.selected.value",
     "a"},
    // The engine asks for credentials only for loads from the document's own origin, and the
    // application's origins ask for none.
    {"authentication",
     Place::ForeignWindow,
     "(() => { const image = new Image(); image.onload = () => window.fetched = 'loaded'; "
     "image.onerror = () => window.fetched = 'failed'; image.src = 'BASE/auth'; return ['fetching']; })()",
     {"fetching"},
     "window.fetched",
     "failed"},
    {"beforeunload",
     Place::ForeignWindow,
     "addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; }); "
     "location = 'BASE/left.html'; ['leaving']",
     {"leaving"},
     "location.pathname === '/left.html' && document.readyState === 'complete' && document.body.textContent",
     "left"},
    // The main view leaves its page only for the application's own: it reloads, and the new
    // document is the application's again, which the clients meet anew.
    {"beforeunload",
     Place::MainPage,
     "window.earlier = true; addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; }); "
     "location.reload(); ['leaving']",
     {"leaving"},
     "window.earlier === undefined && document.readyState === 'complete' && "
     "typeof window.__PELLORY__ === 'object' && 'reloaded'",
     "reloaded",
     true},
};

std::string with_base(std::string text, const std::string& base) {
    for (size_t at; (at = text.find("BASE")) != std::string::npos;) text.replace(at, 4, base);
    return text;
}

// One host; every case of the place in turn, each on a page of its own. Use with
// ASSERT_NO_FATAL_FAILURE.
void answers_every_dialog(const std::string& display, HttpServer& web, Place place) {
    FrontEndHost f;
    // Developer tools are on, so that the user may type into the consoles of the views.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "shared-worker", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    const std::string label = place == Place::MainPage ? "main" : "w-dialogs";
    if (place == Place::ForeignWindow)
        console(*f.user, "main",
                "window.__PELLORY__.core.invoke('plugin:webview|create_webview_window', { options: { label: '" + label +
                    "', url: 'vellorane://localhost/index.html?id=" + label +
                    "&backgroundWorkerMode=shared-worker&devToolsMode=enable', visible: false, devtools: true } }); "
                    "true");
    int round = 0;
    for (const Case& c : kCases) {
        if (c.place != place && c.place != Place::Both) continue;
        SCOPED_TRACE(c.dialog);
        ++round;
        if (place == Place::ForeignWindow) {
            const std::string foreign = web.base_url() + "/foreign.html?round=" + std::to_string(round);
            console_until(*f.user, label, "document.readyState === 'complete'");
            console(*f.user, label, "location = " + Json(foreign).dump() + "; true");
            console_until(*f.user, label,
                          "location.href === " + Json(foreign).dump() + " && document.readyState === 'complete'");
        }
        const Json address = console(*f.user, label, "location.href");
        ASSERT_TRUE(address.is_string());
        // The console waits for the script, which waits for the page's answer.
        ASSERT_EQ(console(*f.user, label, with_base(c.script, web.base_url())), c.got);
        EXPECT_TRUE(f.host->read_stderr_matching([&](const std::string& line) {
            return line.find("Answering a dialog that no view shows") != std::string::npos &&
                   line.find("label=" + label + " ") != std::string::npos &&
                   line.find("url=" + address.get<std::string>() + " ") != std::string::npos &&
                   line.find(std::string(" dialog=") + c.dialog + " ") != std::string::npos;
        })) << "no warning for the dialog";
        // A page still waiting has nothing more to show.
        if (!c.later.empty()) {
            ASSERT_EQ(console_until(*f.user, label, c.later), c.got_later);
        }
        // The relay answers a client within a second.
        if (c.new_document_ends_clients) {
            ASSERT_NO_FATAL_FAILURE(f.connect_client());
        }
        f.client->set_timeout(1000);
        Json echoed = f.ask("echo-" + std::to_string(round), "echo", {{"round", round}});
        EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"round", round}}}})) << echoed;
        f.client->set_timeout(30000);
    }
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

TEST(Dialogs, EveryDialogAPageAsksForIsAnsweredAtOnceInTheMainPageAndAForeignWindow) {
    PELLORY_VIRTUAL_DISPLAY(display);
    HttpServer web;
    web.serve_page("/foreign.html", "<!doctype html><html><body><p>not the application</p></body></html>");
    web.serve_page("/left.html", "<!doctype html><html><body>left</body></html>");
    web.serve_page("/auth", "no entry", "text/plain", {"WWW-Authenticate: Basic realm=\"pellory\""}, 401);
    {
        SCOPED_TRACE("the main page");
        EXPECT_NO_FATAL_FAILURE(answers_every_dialog(display, web, Place::MainPage));
    }
    {
        SCOPED_TRACE("a foreign page in a created window");
        EXPECT_NO_FATAL_FAILURE(answers_every_dialog(display, web, Place::ForeignWindow));
    }
}

}  // namespace
}  // namespace e2e
