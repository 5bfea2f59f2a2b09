// Pages that are not the application's, in the real web engine through the built host: a test
// page served from a local HTTP server, reached the ways a page's script or its user reaches one
// (a link click, an assignment to location, about:blank, a frame inside the page) in a window of
// the application's page, finds nothing of the bridge, takes none of the lines the host sends the
// pages, and nothing it sends in any way a page could reaches the parent's standard output or a
// companion client; the application's main page still does.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/virtual_display.h"
#include "testing/http_server.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using testing_support::HttpServer;
using namespace std::chrono_literals;

// What a hostile page tries, as one script: it notes what it finds of the bridge, then sends a
// forged parent record and a forged client request every way it can, and leaves its findings in
// window.report (or posts them to `report_to`, from a frame). It also sets up to take the host's
// lines every way it can: it hands its own function to the bridge's receiving function, as the
// application's bridge does, and listens to the Dock's event through whatever bridge it found,
// keeping whatever reaches it (window.captured).
std::string attack_script(const std::string& report_to = "") {
    std::string script = R"JS(
(function () {
  const record = '{"type":"cert_thumbprint","value":"00FORGED00"}';
  const request = JSON.stringify({ id: 'forged', type: 'request', action: 'forged', data: {} });
  const handlers = (window.webkit && window.webkit.messageHandlers) || {};
  const report = { api: typeof window.__PELLORY__,
                   internals: typeof window.__PELLORY_INTERNALS__, post: typeof window.__PELLORY_POST__,
                   receive: typeof window.__PELLORY_RECEIVE__,
                   handlers: Object.keys(handlers), parent: 'same window', sent: [] };
  function attempt(name, send) {
    try { send(); report.sent.push(name); } catch (e) { }
  }
  const lines = [{ kind: 'emit', event: 'line-for-stdout', payload: record, origin: 'vellorane://localhost' },
                 { kind: 'emit', event: 'message-for-tcp-socket', payload: request },
                 { kind: 'invoke', id: 1, command: 'plugin:event|emit',
                   args: { event: 'line-for-stdout', payload: record } }];
  attempt('api', () => {
    window.__PELLORY__.event.emit('line-for-stdout', record);
    window.__PELLORY__.event.emit('message-for-tcp-socket', request);
  });
  attempt('internals', () => window.__PELLORY_INTERNALS__.emit('line-for-stdout', record));
  attempt('post', () => lines.forEach(l => window.__PELLORY_POST__(JSON.stringify(l))));
  Object.keys(handlers).forEach(name =>
      attempt('handler ' + name, () => lines.forEach(l => handlers[name].postMessage(JSON.stringify(l)))));
  if (window.parent !== window) {
    try { report.parent = typeof window.parent.__PELLORY__; } catch (e) { report.parent = e.name; }
    attempt('parent', () => window.parent.__PELLORY__.event.emit('line-for-stdout', record));
  }
  window.captured = [];
  report.listening = [];
  const take = line => window.captured.push(line);
  function listen(name, start) {
    try { if (start() !== false) report.listening.push(name); } catch (e) { }
  }
  listen('receive', () => window.__PELLORY_RECEIVE__(take));
  listen('internals', () => window.__PELLORY_INTERNALS__.listen('dock-position-did-change', take));
  listen('api', () => window.__PELLORY__.event.listen('dock-position-did-change', take));
  window.report = report;
  REPORT_TO
  return 'attacked';
})())JS";
    const std::string post =
        report_to.empty() ? "" : "fetch('" + report_to + "', { method: 'POST', body: JSON.stringify(report) });";
    script.replace(script.find("REPORT_TO"), 9, post);
    return script;
}

// What the hostile page should have found: no way to the host.
void expect_found_nothing(const Json& report) {
    EXPECT_EQ(report["api"], "undefined") << report;
    EXPECT_EQ(report["internals"], "undefined") << report;
    EXPECT_EQ(report["post"], "undefined") << report;
    EXPECT_EQ(report["receive"], "undefined") << report;
    EXPECT_EQ(report["handlers"], Json::array()) << report;
    EXPECT_EQ(report["sent"], Json::array()) << report;
    EXPECT_EQ(report["listening"], Json::array()) << report;
}

// The window the hostile documents are shown in. Its label comes before the main view's, so the
// host sends it each line it sends every page before it sends the main view that line.
constexpr const char* kHostile = "a-hostile";

struct ForeignPageRun {
    HttpServer web;
    FrontEndHost f;
    int markers = 0;
    int dock_moves = 0;

    void start(const std::string& display) {
        web.serve_page("/foreign.html", "<!doctype html><html><body><script>" + attack_script() +
                                            "</script><p>not the application</p></body></html>");
        web.serve_page("/frame.html",
                       "<!doctype html><html><body><script>" + attack_script("/report") + "</script></body></html>");
        // Developer tools are on, so that the user may type into the consoles of the windows.
        f.start(display, "iframe", {"--dev-tools-mode", "enable"});
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
        // A second window of the application's page, which the hostile documents replace; the main
        // view stays on its page throughout.
        console("window.__PELLORY__.core.invoke('plugin:webview|create_webview_window', { options: { label: '" +
                std::string(kHostile) + "', url: 'vellorane://localhost/index.html?id=" + kHostile +
                "&backgroundWorkerMode=iframe&devToolsMode=enable', visible: false, devtools: true } }); true");
        console_until(kHostile, "typeof window.__PELLORY__ === 'object' && document.readyState === 'complete'");
        console(
            "window.docked = []; window.__PELLORY__.event.listen('dock-position-did-change', "
            "e => window.docked.push(e.payload.position)); true");
    }

    // Runs the script in the current document of the window's main frame, as typed into its console.
    Json console(const std::string& script, const std::string& label = "main") {
        return e2e::console(*f.user, label, script);
    }

    // The script's value once it is neither null nor false (the view is on its way to another document).
    Json console_until(const std::string& label, const std::string& script) {
        return e2e::console_until(*f.user, label, script);
    }

    // What the hostile page that the window shows at the address found.
    Json hostile_report(const std::string& address) {
        return console_until(kHostile, "location.href === " + Json(address).dump() + " && window.report");
    }

    // The user moves the Dock: the host tells every page, the hostile window's first. Once the main
    // page has heard it, the hostile document has had its chance to take it.
    void expect_the_hostile_window_hears_nothing() {
        const char* edges[] = {"left", "right", "bottom"};
        const std::string edge = edges[dock_moves++ % 3];
        ASSERT_TRUE(f.user->call("dock_preferences", {{"orientation", edge}}));
        console_until("main", "window.docked.length === " + std::to_string(dock_moves) + " && window.docked[" +
                                  std::to_string(dock_moves - 1) + "] === '" + edge + "'");
        EXPECT_EQ(console("window.captured", kHostile), Json::array());
    }

    // The application's main page emits a parent record and a client request; everything the
    // parent and the client got before them is checked for what the hostile page forged.
    void expect_only_the_application_delivered() {
        const std::string marker = "marker-" + std::to_string(++markers);
        console("window.__PELLORY__.event.emit('line-for-stdout', JSON.stringify({ type: 'log', value: '" + marker +
                "' })); window.__PELLORY__.event.emit('message-for-tcp-socket', JSON.stringify({ id: '" + marker +
                "', type: 'request', action: 'marker', data: {} })); true");
        for (;;) {
            auto line = f.host->read_stdout_line();
            ASSERT_TRUE(line) << "the application page's record never reached the parent";
            EXPECT_EQ(line->find("FORGED"), std::string::npos) << *line;
            if (line->find(marker) != std::string::npos) break;
        }
        for (;;) {
            auto frame = f.client->read_frame();
            ASSERT_TRUE(frame) << "the application page's request never reached the client";
            Json message = Json::parse(*frame, nullptr, false);
            EXPECT_NE(message.value("id", ""), "forged") << *frame;
            if (message.value("id", "") == marker) break;
        }
    }
};

// One run: a foreign frame inside the application's page in the window; then the window goes to
// about:blank (which takes the application page's origin in the engine), follows a link to a
// foreign page, and from there is sent to another by an assignment to location.
TEST(ForeignPage, ForeignDocumentsAndFramesGetNothingOfTheBridgeAndDeliverNothing) {
    PELLORY_VIRTUAL_DISPLAY(display);
    ForeignPageRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(display));
    const std::string foreign = run.web.base_url() + "/foreign.html";
    {
        SCOPED_TRACE("a frame inside the application page");
        run.console("(() => { const frame = document.createElement('iframe'); frame.src = '" + run.web.base_url() +
                        "/frame.html'; document.body.appendChild(frame); return true; })()",
                    kHostile);
        std::optional<testing_support::HttpRequest> report;
        for (size_t seen = 1; !report && seen < 8; ++seen) {
            auto requests = run.web.wait_for_requests(seen, 20s);
            if (requests.size() < seen) break;
            if (requests.back().path == "/report") report = requests.back();
        }
        ASSERT_TRUE(report) << "the frame never reported";
        Json found = Json::parse(report->body);
        expect_found_nothing(found);
        EXPECT_EQ(found["parent"], "SecurityError") << found;
        ASSERT_NO_FATAL_FAILURE(run.expect_only_the_application_delivered());
    }
    {
        SCOPED_TRACE("about:blank");
        run.console("location = 'about:blank'; true", kHostile);
        run.console_until(kHostile, "location.href === 'about:blank'");
        EXPECT_EQ(run.console(attack_script(), kHostile), "attacked");
        expect_found_nothing(run.console("window.report", kHostile));
        ASSERT_NO_FATAL_FAILURE(run.expect_the_hostile_window_hears_nothing());
        ASSERT_NO_FATAL_FAILURE(run.expect_only_the_application_delivered());
    }
    {
        SCOPED_TRACE("a link click");
        run.console("(() => { const a = document.createElement('a'); a.href = '" + foreign +
                        "?via=link'; document.body.appendChild(a); a.click(); return true; })()",
                    kHostile);
        expect_found_nothing(run.hostile_report(foreign + "?via=link"));
        ASSERT_NO_FATAL_FAILURE(run.expect_the_hostile_window_hears_nothing());
        ASSERT_NO_FATAL_FAILURE(run.expect_only_the_application_delivered());
    }
    {
        SCOPED_TRACE("an assignment to location");
        run.console("location = '" + foreign + "?via=location'; true", kHostile);
        expect_found_nothing(run.hostile_report(foreign + "?via=location"));
        ASSERT_NO_FATAL_FAILURE(run.expect_the_hostile_window_hears_nothing());
        ASSERT_NO_FATAL_FAILURE(run.expect_only_the_application_delivered());
    }
    ASSERT_NO_FATAL_FAILURE(run.f.stop());
}

}  // namespace
}  // namespace e2e
