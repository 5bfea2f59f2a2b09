// Pages in the real web engine under a virtual display: the custom scheme, the page bridge
// (commands, errors, events with their targets, the sender), main frames only, and the
// link-click listeners.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/macos/testing/testing_objc.h"
#include "shell/builder.h"
#include "shell/gtk/gtk_thread.h"
#include "shell/page_scripts.h"
#include "shell/page_web_view.h"
#include "shell/plugins.h"
#include "shell/runtime.h"
#include "shell/testing.h"
#include "support/runtime.h"
#include "support/sanitizers.h"
#include "testing/log_capture.h"
#include "windowing/testing.h"

// The virtual display of the black-box tests, compiled into this program as well.
#include "e2e/support/virtual_display.cpp"

namespace shell {
namespace {

using nlohmann::json;

// A hang guard: a page that reports reports within seconds, several times slower under the
// sanitizers on a busy machine.
constexpr auto kPageDeadline = std::chrono::seconds(support::kSanitized ? 120 : 30);

// One run of the host with the engine on `display`: the window "main" loads `url`; the scheme
// "vellorane" serves `pages` (404 "nope" for any other path); the page ends the run by invoking
// "report" with {result}.
struct EngineRun {
    std::map<std::string, std::string> pages;
    // Paths the test answers itself, when it chooses (main thread).
    std::map<std::string, std::function<void(SchemeResponder)>> answered_by_test;
    // The test fills this before calling run(), which adds "report" to it and then takes the
    // handler for the builder. A command added after that point would come too late for the page.
    CommandTable commands;

    // URIs are kept whole, query included, and a request is noted before it is answered, so even
    // one that ends in a 404 appears here.
    std::vector<std::string> requested;  // scheme request URIs, in order (main thread)
    // A page that fails reports {thrown: text} instead of its normal result, so tests check for
    // null first and for "thrown" next, before they read single members.
    json report;                         // the reported result; null when none came
    std::string report_label, report_origin;
    // Copied out of the application's state when the report arrives, because the tests read it
    // after run() has returned and the application is gone. Stays empty if that state is not
    // there.
    std::vector<plugins::OpenRequest> opens;

    // Builds the application, runs its loop on the calling thread and returns once the loop has
    // ended, either through the page's report (code 0) or through the watchdog (code 3). Results
    // are left in the fields above. The ASSERT inside returns from this function alone, so callers
    // still have to check that a report came.
    void run(const std::string& display, const std::string& url) {
        kesh::testing::reset_live();
        support::Runtime runtime(2);
        async_runtime::set(runtime.executor());
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("PELLORY_PAGE_CHANNEL");

        // Set by the report handler. The watchdog waits on its future rather than sleeping, so a
        // page that reports after one second ends the run then and not at the deadline.
        std::promise<void> reported;
        auto done = reported.get_future();
        // The lambda captures run()'s locals by reference, which holds because the loop that calls
        // it runs inside run(). Everything is copied out of the invoke before exit(0) is
        // requested, and the call is answered before that too.
        commands.add("report", [&](Invoke invoke) {
            report = invoke.args.value("result", json());
            report_label = invoke.webview_label;
            report_origin = invoke.origin;
            // The pointer is tested because the state exists only if something has registered it;
            // without it the list simply stays empty.
            if (auto list = invoke.app.try_state<plugins::OpenRequests>()) opens = list->list();
            invoke.responder.resolve(nullptr);
            reported.set_value();
            invoke.app.exit(0);
        });

        Builder builder;
        builder.register_asynchronous_uri_scheme_protocol(
            "vellorane", [this](SchemeContext, SchemeRequest request, SchemeResponder responder) {
                requested.push_back(request.uri);
                std::string path = request.uri.substr(std::string("vellorane://localhost").size());
                // Drops the query or fragment, whichever starts first: "/frame.html?id=main"
                // becomes "/frame.html". With neither, find_first_of gives npos and the whole path
                // is kept.
                path = path.substr(0, path.find_first_of("?#"));
                // Looked up before the pages, so a path listed in both goes to the test. The
                // responder is moved into the callback, which may keep it and answer after this
                // handler has returned.
                if (auto test = answered_by_test.find(path); test != answered_by_test.end())
                    return test->second(std::move(responder));
                auto page = pages.find(path);
                if (page == pages.end()) {
                    // The extra header lets a page prove that the status, headers and body it sees
                    // come from this handler and are not an error page of the engine.
                    responder.respond({404, {{"Content-Type", "text/plain"}, {"X-Answer", "test"}}, "nope"});
                } else {
                    responder.respond({200, {{"Content-Type", "text/html"}}, page->second});
                }
            });
        builder.plugin(plugins::opener());
        builder.plugin(plugins::process());
        builder.invoke_handler(commands.handler());
        // The window is made during setup, so a failure to create it is returned as setup's own
        // error. `url` is captured by value because the closure is kept in the builder.
        builder.setup([url](AppHandle& app) -> Result<void> {
            WindowAttributes w;
            w.label = "main";
            w.url = url;
            w.inner_width = 0;
            w.inner_height = 0;
            w.visible = false;
            w.transparent = true;
            auto window = app.create_webview_window(w);
            if (!window) return support::unexpected(window.error());
            return {};
        });
        Context context;
        // These scripts give the pages window.__PELLORY__. Without them the test pages could
        // neither invoke a command nor report.
        context.page_scripts = global_api_scripts();
        auto app = builder.build(std::move(context));
        ASSERT_TRUE(app.has_value());
        AppHandle handle = app->handle();
        // Runs beside the loop because run_return holds the calling thread. If the deadline passes
        // first, exit(3) ends the loop, and the distinct code tells a silent page from a normal
        // end.
        std::thread watchdog([&] {
            if (done.wait_for(kPageDeadline) != std::future_status::ready) handle.exit(3);
        });
        int code = app->run_return(nullptr);
        if (code == 3) reported.set_value();
        // The thread refers to `done` and `handle` on this stack, so it has to be joined before
        // they go out of scope.
        watchdog.join();
        ::unsetenv("DISPLAY");
        EXPECT_EQ(code, 0) << "the page did not report within the deadline";
    }
};

// Its frame, of the application's origin, runs with the page's own start-up query, as the
// application's own frames do (a frame there at another query is refused).
const char* kBridgePage = R"HTML(<!doctype html>
<html><head><script>
  window.early = typeof window.__PELLORY__;
</script></head><body>
<iframe src="/frame.html?id=main&sorvel=false"></iframe>
<script>
  const fromFrame = new Promise(resolve => window.addEventListener('message', e => resolve(e.data)));
  (async () => {
    const api = window.__PELLORY__;
    const r = { early: window.early, members: Object.keys(api).sort(),
                label: api.webviewWindow.getCurrentWebviewWindow().label };
    r.platform = await api.core.invoke('get_platform_type');
    r.failure = await api.core.invoke('fail_please', { why: 'on purpose' }).then(v => ['resolved', v], e => e);
    r.unknown = await api.core.invoke('no_such_command').then(v => ['resolved', v], e => e);
    const heard = new Promise(resolve => api.event.listen('host-said', e => resolve(e.payload)));
    const own = new Promise(resolve =>
        api.event.listen('host-said', e => resolve(e.payload), { target: { kind: 'window', label: 'main' } }));
    const elsewhere = [];
    await api.event.listen('host-said', e => elsewhere.push(e.payload), { target: 'elsewhere' });
    r.badTarget = await api.event.listen('host-said', () => {}, { target: 7 }).then(() => 'listened', e => e);
    await api.core.invoke('emit_to_me');
    r.event = await heard;
    r.own = await own;
    r.elsewhere = elsewhere;
    await api.event.emit('page-said', { n: 1 });
    const missing = await fetch('/missing');
    r.missing = [missing.status, missing.headers.get('X-Answer'), await missing.text()];
    r.frame = await fromFrame;
    await api.core.invoke('report', { result: r });
  })().catch(e => api.core.invoke('report', { result: { thrown: String(e) } }));
</script></body></html>)HTML";

// Loaded in an iframe of the bridge page. It posts the typeof of each bridge name, so an absent
// one arrives as the string "undefined", together with the names of the message handlers it can
// see. The parent passes this on in its own report as `frame`.
const char* kFramePage = R"HTML(<!doctype html><html><body><script>
  // A frame has no API object and no way of its own to the host.
  const handlers = window.webkit && window.webkit.messageHandlers;
  parent.postMessage({ api: typeof window.__PELLORY__, internals: typeof window.__PELLORY_INTERNALS__,
                       post: typeof window.__PELLORY_POST__, receive: typeof window.__PELLORY_RECEIVE__,
                       handlers: handlers ? Object.keys(handlers) : [] }, '*');
</script></body></html>)HTML";

// Each application built in one process hands GTK's start a display connection to let go once
// GTK holds its own; GTK's thread starts only for the first, and every later one lets go too.
TEST(WebEngine, EveryStartLetsItsKeptConnectionGoOnceGtkHoldsItsOwn) {
    PELLORY_VIRTUAL_DISPLAY(display);
    ::setenv("DISPLAY", display.c_str(), 1);
    std::vector<std::future<void>> let_go;
    for (int start = 0; start < 3; ++start) {
        // The promise is shared because a std::function must be copyable and a promise is not. The
        // callback becomes its sole owner when this loop turn ends, so dropping the callback unrun
        // destroys the promise and breaks the future.
        auto connected = std::make_shared<std::promise<void>>();
        let_go.push_back(connected->get_future());
        web_engine::start_gtk({[connected] { connected->set_value(); }, {}});
    }
    for (size_t i = 0; i < let_go.size(); ++i) {
        // A broken promise makes the future ready as well, so this wait rules out a hang and
        // nothing more. The get() that follows tells a callback that ran from one that was
        // dropped, as it throws for the latter.
        ASSERT_EQ(let_go[i].wait_for(kPageDeadline), std::future_status::ready) << "start " << i;
        // A start whose callback was dropped unrun breaks its promise.
        EXPECT_NO_THROW(let_go[i].get()) << "start " << i << " never let its connection go";
    }
}

// The page does the steps and collects what it saw in one report, while the host keeps its side in
// `heard`. The checks run after the loop has ended, so neither side is still changing.
TEST(WebEngine, APageInvokesCommandsHearsEventsAndItsFramesHaveNoApi) {
    PELLORY_VIRTUAL_DISPLAY(display);
    EngineRun run;
    run.pages = {{"/index.html", kBridgePage}, {"/frame.html", kFramePage}};
    std::vector<std::string> heard;  // main thread
    // Answers from a spawned task and not from within the handler, so the page's promise has to be
    // settled by a reply that comes later. The invoke is copied into the task because the
    // handler's own one is gone by then.
    run.commands.add("get_platform_type",
                     [](Invoke invoke) { async_runtime::spawn([invoke] { invoke.responder.resolve("macos"); }); });
    // The page sends why = "on purpose", so its promise is rejected with the plain string "it
    // failed: on purpose". Without the argument the text would end after the colon.
    run.commands.add("fail_please", [](Invoke invoke) {
        invoke.responder.reject("it failed: " + invoke.args.value("why", std::string()));
    });
    // Listens for "page-said" before it answers. The page awaits this answer before it emits that
    // event, so the host's listener is in place in time.
    run.commands.add("emit_to_me", [&](Invoke invoke) {
        invoke.app.listen("page-said",
                          [&](const Event& e) { heard.push_back(e.source + " " + std::string(e.payload)); });
        // Sent to the label of the calling page, "main". The page has three valid handlers for
        // this event: one without a target, one for the window "main" and one for "elsewhere", and
        // the last must stay silent.
        EXPECT_TRUE(invoke.app.emit_to(invoke.webview_label, "host-said", {{"n", 7}}).has_value());
        invoke.responder.resolve(nullptr);
    });
    run.run(display, "vellorane://localhost/index.html?id=main&sorvel=false");

    ASSERT_FALSE(run.report.is_null());
    ASSERT_FALSE(run.report.contains("thrown")) << run.report.dump();
    ASSERT_FALSE(run.requested.empty());
    // The first request is the page itself, and its query must reach the scheme handler unchanged.
    EXPECT_EQ(run.requested.front(), "vellorane://localhost/index.html?id=main&sorvel=false");
    EXPECT_EQ(run.report["early"], "object") << "the API object exists before the page's own scripts";
    EXPECT_EQ(run.report["members"],
              json({"core", "event", "globalShortcut", "opener", "shell", "webview", "webviewWindow", "window"}));
    EXPECT_EQ(run.report["label"], "main");
    EXPECT_EQ(run.report["platform"], "macos");
    EXPECT_EQ(run.report["failure"], "it failed: on purpose");
    EXPECT_EQ(run.report["unknown"], "Command no_such_command not found");
    EXPECT_EQ(run.report["event"], json({{"n", 7}}));
    // Emitted to the page's own label: its handlers for that label and for any target hear it.
    EXPECT_EQ(run.report["own"], json({{"n", 7}}));
    // The page puts the array itself in its result, not a copy, and it is serialised with the
    // report at the end. An event that reached this handler after the page had moved on would
    // therefore still show.
    EXPECT_EQ(run.report["elsewhere"], json::array()) << "a handler for another label heard it";
    EXPECT_EQ(run.report["badTarget"], "invalid listen target");
    // One entry, made of the source label, a space and the payload as JSON text. It shows that the
    // event came once and was attributed to the window that emitted it.
    EXPECT_EQ(heard, std::vector<std::string>{"main {\"n\":1}"});
    EXPECT_EQ(run.report["missing"], json({404, "test", "nope"}));
    EXPECT_EQ(run.report["frame"], json({{"api", "undefined"},
                                         {"internals", "undefined"},
                                         {"post", "undefined"},
                                         {"receive", "undefined"},
                                         {"handlers", json::array()}}));
    // Label and origin are taken from the invoke as the host received it, not from the reported
    // result. The origin carries neither path nor query.
    EXPECT_EQ(run.report_label, "main");
    EXPECT_EQ(run.report_origin, "vellorane://localhost");
}

// Each case builds a link, clicks it, and then invokes "mark"; the host counts the open
// requests at every mark, so each case's requests are those between its mark and the last.
const char* kLinksPage = R"HTML(<!doctype html>
<html><body><div id="stage"></div><script>
  const api = window.__PELLORY__;
  let prevented = null;
  window.addEventListener('click', e => { prevented = e.defaultPrevented; e.preventDefault(); });
  function anchor(href, target) {
    const a = document.createElement('a');
    if (href !== null) a.setAttribute('href', href);
    if (target) a.target = target;
    a.textContent = 'link';
    return a;
  }
  function build(c, stage) {
    if (c.kind === 'nested') {
      const outer = anchor(c.href, '_blank');
      const inner = anchor(null, null);
      outer.appendChild(inner);
      stage.appendChild(outer);
      return inner;
    }
    if (c.kind === 'shadow') {
      const host = document.createElement('div');
      stage.appendChild(host);
      const a = anchor(c.href, c.target);
      host.attachShadow({ mode: 'open' }).appendChild(a);
      return a;
    }
    const a = anchor(c.href, c.target);
    stage.appendChild(a);
    return a;
  }
  window.addEventListener('load', async () => {
    const cases = await api.core.invoke('cases');
    const results = [];
    for (const c of cases) {
      const stage = document.getElementById('stage');
      stage.replaceChildren();
      prevented = null;
      const el = build(c, stage);
      el.dispatchEvent(new MouseEvent('click', Object.assign(
          { bubbles: true, cancelable: true, composed: true, button: 0 }, c.click)));
      await api.core.invoke('mark');
      results.push(prevented);
    }
    await api.core.invoke('report', { result: { prevented: results, href: location.href } });
  });
</script></body></html>)HTML";

// The table drives both sides: the page fetches it with "cases" and clicks through it in order,
// and the checks below walk it in the same order. Index i means the same case in `cases`, `marks`
// and the reported `prevented`.
TEST(WebEngine, LinkClicksGoToTheShellOrTheOpenerAsTheirListenersDecide) {
    PELLORY_VIRTUAL_DISPLAY(display);
    struct Case {
        const char* name;
        json page_case;       // kind, href, target, click modifiers
        const char* command;  // the open request it makes; nullptr: none
        // Whether a listener had already prevented the click when it reached the page's own window
        // listener. That one records the flag first and then prevents the click itself, so that no
        // case navigates away.
        bool prevented;
    };
    const std::string web = "https://example.com/page";
    const std::vector<Case> cases{
        {"plain click on a _blank web link", {{"href", web}, {"target", "_blank"}}, "plugin:shell|open", true},
        {"_blank web link with Meta held",
         {{"href", web}, {"target", "_blank"}, {"click", {{"metaKey", true}}}},
         "plugin:shell|open",
         true},
        {"_blank mail link", {{"href", "mailto:someone@example.com"}, {"target", "_blank"}}, "plugin:shell|open", true},
        {"web link without _blank", {{"href", web}}, nullptr, false},
        {"web link with Ctrl", {{"href", web}, {"click", {{"ctrlKey", true}}}}, "plugin:opener|open_url", true},
        {"web link with Shift", {{"href", web}, {"click", {{"shiftKey", true}}}}, "plugin:opener|open_url", true},
        {"web link with Ctrl and Alt",
         {{"href", web}, {"click", {{"ctrlKey", true}, {"altKey", true}}}},
         nullptr,
         false},
        {"_blank javascript: link", {{"href", "javascript:void(0)"}, {"target", "_blank"}}, nullptr, false},
        {"_blank file: link", {{"href", "file:///etc/hosts"}, {"target", "_blank"}}, nullptr, false},
        {"_blank anchor without href", {{"href", nullptr}, {"target", "_blank"}}, nullptr, false},
        {"anchor without href inside a _blank web link", {{"kind", "nested"}, {"href", web}}, nullptr, false},
        {"_blank web link inside a shadow tree",
         {{"kind", "shadow"}, {"href", web}, {"target", "_blank"}},
         "plugin:opener|open_url",
         true},
    };

    EngineRun run;
    run.pages = {{"/links.html", kLinksPage}};
    json page_cases = json::array();
    for (const auto& c : cases) {
        json pc = c.page_case;
        // The page leaves the attribute out only for null. A missing member would read as
        // undefined there and produce a link to "undefined", so absent has to become null.
        if (!pc.contains("href")) pc["href"] = nullptr;
        // Laid over the page's default event, so an empty object means a plain left click without
        // modifier keys.
        if (!pc.contains("click")) pc["click"] = json::object();
        page_cases.push_back(pc);
    }
    std::vector<size_t> marks;  // the number of open requests at each mark (main thread)
    run.commands.add("cases", [&](Invoke invoke) { invoke.responder.resolve(page_cases); });
    run.commands.add("mark", [&](Invoke invoke) {
        // The list grows over the whole run and is not cleared between cases, so a mark is a
        // running total. For this table the marks are 1, 2, 3, 3, 4, 5, 5, 5, 5, 5, 5, 6.
        marks.push_back(invoke.app.try_state<plugins::OpenRequests>()->list().size());
        invoke.responder.resolve(nullptr);
    });
    run.run(display, "vellorane://localhost/links.html");

    ASSERT_FALSE(run.report.is_null());
    // The loop below indexes `marks` by case, so a page that skipped or repeated a mark has to
    // stop the test here.
    ASSERT_EQ(marks.size(), cases.size());
    EXPECT_EQ(run.report["href"], "vellorane://localhost/links.html") << "the web view stayed on its page";
    size_t before = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The requests of case i are the half-open range from the previous mark to its own. With
        // marks 1, 2, 3, 3 the first case owns request 0, and the fourth gets the range from 3 to
        // 3, which is empty.
        std::vector<plugins::OpenRequest> made(run.opens.begin() + static_cast<std::ptrdiff_t>(before),
                                               run.opens.begin() + static_cast<std::ptrdiff_t>(marks[i]));
        before = marks[i];
        if (!c.command) {
            // The message operand is evaluated only when the expectation fails, which means `made`
            // has an element, so front() is not called on an empty vector.
            EXPECT_TRUE(made.empty()) << made.front().command;
        } else {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0].command, c.command);
            // The target must be the href exactly as the table wrote it. Rows that name a command
            // all have a string href, so get<std::string>() does not meet a null.
            EXPECT_EQ(made[0].target, c.page_case["href"].get<std::string>());
            EXPECT_EQ(made[0].webview_label, "main");
        }
        EXPECT_EQ(run.report["prevented"][i], c.prevented);
    }
}

// The pools that page web views are initialised with, in turn: the page class's initializer as
// a tuning would replace it, in miniature.
std::vector<macos::WKProcessPool*> g_next_pools;

// Stands in for the page class's initializer: puts the next pool into the configuration, then
// hands frame and configuration on to the superclass's initializer. Each call uses up one pool, so
// g_next_pools must hold at least as many as there are page web views to come.
objc::id init_in_next_pool(objc::id self, objc::SEL, macos::NSRect frame, objc::id configuration) {
    objc::send<void, objc::id>(configuration, "setProcessPool:", g_next_pools.front());
    g_next_pools.erase(g_next_pools.begin());
    return objc::send_super<objc::id, macos::NSRect, objc::id>(
        self, page_web_view_class(), objc::sel("initWithFrame:configuration:"), frame, configuration);
}

TEST(WebEngine, EachPageRunsInTheWebContextOfItsWebViewsProcessPool) {
    PELLORY_VIRTUAL_DISPLAY(display);
    kesh::testing::reset_live();
    support::Runtime runtime(2);
    async_runtime::set(runtime.executor());
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("PELLORY_PAGE_CHANNEL");

    // g_next_pools holds raw pointers, so these two owners have to live until the windows are made
    // and the engine has been asked about both pools.
    auto shared = macos::WKProcessPool::make();
    auto own = macos::WKProcessPool::make();
    // One entry per window in order of creation: "a" and "b" get the shared pool, "c" gets its
    // own.
    g_next_pools = {shared.get(), shared.get(), own.get()};
    objc::Class* page_class = page_web_view_class();
    // class_addMethod refuses when the class itself already implements the selector, so this also
    // checks that the replacement really takes effect. The encoding must match init_in_next_pool:
    // an object result, then self, the selector, a rectangle of four doubles and an object.
    ASSERT_TRUE(objc::class_addMethod(page_class, objc::sel("initWithFrame:configuration:"),
                                      objc::imp(&init_in_next_pool), "@@:{CGRect=dddd}@"));
    // The class belongs to the whole process, so the method has to come off again even when an
    // ASSERT leaves the test early. Otherwise later page web views would call front() on an empty
    // list of pools.
    struct Restore {
        objc::Class* cls;
        ~Restore() { objc::testing::class_removeMethod(cls, objc::sel("initWithFrame:configuration:")); }
    } restore{page_class};

    std::map<std::string, const void*> contexts;
    const void* shared_context = nullptr;
    const void* own_context = nullptr;
    Builder builder;
    builder.setup([&](AppHandle& app) -> Result<void> {
        // The order of the labels matters, because the initializer hands out the pools by order of
        // creation and not by label.
        for (const char* label : {"a", "b", "c"}) {
            WindowAttributes w;
            w.label = label;
            w.url = "about:blank";
            w.visible = false;
            if (auto window = app.create_webview_window(w); !window) return support::unexpected(window.error());
        }
        // Asked while the windows and pools are alive. After the run the pointers serve as
        // identities to compare and are not dereferenced.
        contexts = testing::engine_page_contexts();
        shared_context = testing::engine_context_of(shared.get());
        own_context = testing::engine_context_of(own.get());
        return app.exit(0);
    });
    auto app = builder.build(Context{});
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->run_return(nullptr), 0);
    ::unsetenv("DISPLAY");

    ASSERT_NE(shared_context, nullptr) << "GTK did not answer";
    // Without this check an engine that put all pages in one context would pass the comparisons
    // below.
    EXPECT_NE(own_context, shared_context);
    for (const auto& [label, context] : {std::pair{"a", shared_context}, {"b", shared_context}, {"c", own_context}}) {
        SCOPED_TRACE(label);
        // Checked before the lookup, because operator[] on the map would insert a null context for
        // a missing label and hide the real reason for the failure.
        ASSERT_TRUE(contexts.count(label));
        EXPECT_EQ(contexts[label], context);
    }
}

// The page holds its thread in a synchronous request while the host floods it with events: what
// waits for the page is bounded, the rest is refused, and the page takes lines again afterwards.
const char* kBusyPage = R"HTML(<!doctype html><html><body><script>
  const api = window.__PELLORY__;
  (async () => {
    let received = 0;
    await api.event.listen('flood', () => { received += 1; });
    api.core.invoke('flood');
    const held = new XMLHttpRequest();
    held.open('GET', '/after-flood', false);  // returns once the host has sent everything
    held.send();
    await api.core.invoke('ping');  // answered after every flood event that was let through
    await api.core.invoke('report', { result: { received, held: held.status } });
  })().catch(e => api.core.invoke('report', { result: { thrown: String(e) } }));
</script></body></html>)HTML";

// The page starts the flood and then blocks in a synchronous request that is answered only after
// the last event has been sent. It therefore cannot take events while they pile up. The later
// "ping" shows that lines flow again, and its answer comes after the events that were let through,
// so the count in the report is final.
TEST(WebEngine, APageThatDoesNotTakeWhatTheHostSendsHoldsItUpOnlyToABound) {
    PELLORY_VIRTUAL_DISPLAY(display);
    auto logs = testing_support::LogCapture::install();
    constexpr int kEvents = 100;  // of 1 MiB each, beyond the bound of 64 MiB
    EngineRun run;
    run.pages = {{"/busy.html", kBusyPage}};
    // The request and the flood may come in either order.
    std::mutex mutex;
    bool flooded = false;
    // Keeps the responder when the page's request arrives before the flood is over; the flood
    // command then answers it. Guarded by the mutex, like `flooded`.
    std::optional<SchemeResponder> held;
    auto release = [](SchemeResponder responder) {
        responder.respond({200, {{"Content-Type", "text/plain"}}, "done"});
    };
    // If the flood is over, answers at once; if not, parks the responder. Checking the flag and
    // parking happen under one lock, so the flood cannot finish in between and leave the request
    // unanswered, which would hold the page until the deadline.
    run.answered_by_test["/after-flood"] = [&](SchemeResponder responder) {
        std::unique_lock lock(mutex);
        if (!flooded) return void(held = std::move(responder));
        lock.unlock();
        release(std::move(responder));
    };
    run.commands.add("flood", [&](Invoke invoke) {
        const json payload = std::string(1024 * 1024, 'f');
        // The results are dropped on purpose: part of these sends is expected to be refused, and
        // the test judges that by the page's count and the log.
        for (int i = 0; i < kEvents; ++i) (void)invoke.app.emit_to("main", "flood", payload);
        invoke.responder.resolve(nullptr);
        std::unique_lock lock(mutex);
        flooded = true;
        // Takes the parked responder and leaves the optional empty under the lock, so it is
        // answered once, and after the lock is released.
        auto waiting = std::exchange(held, std::nullopt);
        lock.unlock();
        if (waiting) release(std::move(*waiting));
    });
    run.commands.add("ping", [](Invoke invoke) { invoke.responder.resolve(nullptr); });
    run.run(display, "vellorane://localhost/busy.html");

    ASSERT_FALSE(run.report.is_null());
    ASSERT_FALSE(run.report.contains("thrown")) << run.report.dump();
    EXPECT_EQ(run.report["held"], 200);
    EXPECT_GT(run.report["received"].get<int>(), 0);
    // At least one event got through and at least one was refused. The exact number is left open,
    // since it depends on how much the page took before it blocked.
    EXPECT_LT(run.report["received"].get<int>(), kEvents);
    // One record for the whole jam and not one per refused event, though many of the 100 events
    // are refused. The matching record for the recovery must also appear once.
    EXPECT_EQ(logs->count("The page does not take what the host sends; lines for it are refused"), 1u);
    EXPECT_EQ(logs->count("The page takes lines again"), 1u);
    support::log::reset();
}

}  // namespace
}  // namespace shell
