// What the shell does with the lines of pages inside and outside the application: events and
// listen requests of other origins are refused and leave nothing behind, listeners stay within
// their bounds and go with their page, and a window's label made by the application stays its own.
#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/app_core.h"
#include "testing/log_capture.h"
#include "testing/shell_fakes.h"

namespace shell {
namespace {

using nlohmann::json;

constexpr const char* kLocal = "vellorane://localhost";
constexpr const char* kRefusalRecord =
    "Refusing the events of a page outside the application; its later ones go "
    "unrecorded";

using testing_support::KeptPage;

WindowAttributes labelled(const std::string& label) {
    WindowAttributes a;
    a.label = label;
    return a;
}

// The application's event group granted to its own pages in every window, as the list has it.
AccessControl event_group() {
    AccessControl acl;
    for (const char* command : {"emit", "emit_to", "listen", "unlisten"})
        acl.allowed.push_back({std::string("plugin:event|") + command, {Grant{true, {"*"}, {}, false}}});
    return acl;
}

// An application with two pages, "main" and "w-1"; what it posts to the main thread waits in
// `main_thread` until run_main_thread().
struct Pages : ::testing::Test {
    std::shared_ptr<testing_support::LogCapture> log = testing_support::LogCapture::install();
    std::shared_ptr<AppCore> core = std::make_shared<AppCore>();
    std::shared_ptr<KeptPage> main = std::make_shared<KeptPage>();
    std::shared_ptr<KeptPage> other = std::make_shared<KeptPage>();
    testing_support::QueuedMainThread main_thread;
    std::vector<std::string> heard;  // "<source> <payload>" of the host's listener of "note"

    void SetUp() override {
        Context context;
        context.access_control = event_group();
        core->context = std::make_shared<const Context>(std::move(context));
        core->schemes["vellorane"] = [](SchemeContext, SchemeRequest, SchemeResponder) {};
        core->set_poster(main_thread.poster());
        for (auto [label, page] : {std::pair{"main", main}, std::pair{"w-1", other}})
            ASSERT_TRUE(
                core->add_window(std::make_shared<WindowRecord>(labelled(label)), page, WindowMaker::application));
        AppHandle(core).listen("note",
                               [this](const Event& e) { heard.push_back(e.source + " " + std::string(e.payload)); });
    }
    void TearDown() override { support::log::reset(); }

    void run_main_thread() { main_thread.run(); }
    void line(const std::string& label, const json& line) { core->on_page_line(label, line.dump()); }
    void listen(const std::string& label, int id, const std::string& event, const std::string& origin = kLocal) {
        line(label, {{"kind", "invoke"},
                     {"id", id},
                     {"command", "plugin:event|listen"},
                     {"args", {{"event", event}, {"handler", 1}}},
                     {"origin", origin}});
    }
    void emit(const std::string& label, const std::string& event, json payload, const std::string& origin = kLocal) {
        line(label, {{"kind", "emit"}, {"event", event}, {"payload", std::move(payload)}, {"origin", origin}});
    }
    // The answer the page got to the call with this id.
    static json answer(const KeptPage& page, int id) {
        for (const auto& l : page.lines())
            if (l.value("kind", "") == "answer" && l["id"] == id) return l;
        return nullptr;
    }
    static std::vector<json> events(const KeptPage& page) {
        std::vector<json> out;
        for (const auto& l : page.lines())
            if (l.value("kind", "") == "event") out.push_back(l);
        return out;
    }
};

TEST_F(Pages, ListensOfOtherOriginsAreRefusedAndLeaveNothingBehind) {
    const std::string big(1 << 20, 'e');
    struct Case {
        const char* name;
        std::string event, origin;
        const char* error;  // part of the refusal text
    };
    const std::vector<Case> cases{
        {"another origin", "x", "https://evil.example", "Command plugin:event|listen not allowed by ACL"},
        {"no origin", "x", "", "Command plugin:event|listen not allowed by ACL"},
        {"a look-alike origin", "x", "vellorane://localhost.evil.example", "not allowed by ACL"},
        {"another origin, a large name", big, "https://evil.example", "not allowed by ACL"},
        {"a name past the bound", std::string(kMaxEventNameBytes + 1, 'n'), kLocal, "at most 1024 bytes"},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listen("main", ++id, c.event, c.origin);
        EXPECT_FALSE(core->pages_may_hear(c.event)) << "noted before the refusal";
        run_main_thread();
        EXPECT_FALSE(core->pages_may_hear(c.event));
        json refused = answer(*main, id);
        EXPECT_EQ(refused["status"], "error");
        EXPECT_NE(refused["error"].get<std::string>().find(c.error), std::string::npos) << refused;
    }
    // None of them made the page hear another page's event.
    emit("w-1", "x", 1);
    run_main_thread();
    EXPECT_TRUE(events(*main).empty());

    // A listen of the application's page is noted at once, before the main thread adds it, so that
    // what the page emits next is routed through the main thread; it goes with its unlisten.
    const std::string at_bound(kMaxEventNameBytes, 'n');
    listen("main", ++id, at_bound);
    EXPECT_TRUE(core->pages_may_hear(at_bound));
    run_main_thread();
    json listened = answer(*main, id);
    ASSERT_EQ(listened["status"], "ok") << listened;
    emit("w-1", at_bound, 2);
    run_main_thread();
    ASSERT_EQ(events(*main).size(), 1u);
    line("main", {{"kind", "invoke"},
                  {"id", ++id},
                  {"command", "plugin:event|unlisten"},
                  {"args", {{"event", at_bound}, {"eventId", listened["data"]}}},
                  {"origin", kLocal}});
    run_main_thread();
    EXPECT_FALSE(core->pages_may_hear(at_bound));
}

TEST_F(Pages, APageListensWithinItsBoundAndItsListenersGoWithIt) {
    int id = 0;
    for (size_t i = 0; i < kMaxPageListeners; ++i) listen("w-1", ++id, "e" + std::to_string(i % 10));
    run_main_thread();
    for (int i = 1; i <= id; ++i) ASSERT_EQ(answer(*other, i)["status"], "ok") << i;
    listen("w-1", ++id, "one too many");
    run_main_thread();
    EXPECT_EQ(answer(*other, id)["status"], "error");
    EXPECT_FALSE(core->pages_may_hear("one too many"));
    // Another page has a bound of its own.
    listen("main", ++id, "e0");
    run_main_thread();
    EXPECT_EQ(answer(*main, id)["status"], "ok");

    core->close_window("w-1");
    EXPECT_EQ(core->pages_listening("e0").size(), 1u);
    EXPECT_FALSE(core->pages_may_hear("e1"));
    // A listen that is on its way when its page goes adds nothing.
    listen("main", ++id, "late");
    core->close_window("main");
    run_main_thread();
    EXPECT_FALSE(core->pages_may_hear("late"));
    EXPECT_FALSE(core->pages_may_hear("e0"));
}

TEST_F(Pages, EventsOfOtherOriginsAreRefusedAndRecordedOncePerPage) {
    listen("main", 1, "note");
    run_main_thread();
    for (const char* origin : {"https://evil.example", "", "null", "vellorane://localhost:1"}) {
        emit("main", "note", "forged", origin);
        emit("w-1", "note", "forged", origin);
    }
    run_main_thread();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(events(*main).empty());
    auto records = log->with_message(kRefusalRecord);
    ASSERT_EQ(records.size(), 2u);
    emit("w-1", "note", "from the application");
    run_main_thread();
    EXPECT_EQ(heard, std::vector<std::string>{"w-1 \"from the application\""});
    EXPECT_EQ(events(*main).size(), 1u);
}

TEST_F(Pages, AWindowOfAPageNeverTakesALabelOfTheApplication) {
    AppHandle app(core);
    auto page_window = [&](const std::string& label) {
        return app.create_webview_window(labelled(label), WindowMaker::page);
    };
    EXPECT_FALSE(page_window("main"));
    core->close_window("main");
    auto taken = page_window("main");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().message, "the label `main` belongs to a window of the application");
    // Labels of its own windows a page may use again.
    ASSERT_TRUE(page_window("w-2"));
    core->close_window("w-2");
    EXPECT_TRUE(page_window("w-2"));
}

}  // namespace
}  // namespace shell
