// The application class and its delegate as AppKit meets them: run-time classes that AppKit sends
// sendEvent: and the delegate messages to, and what each message hands to the application.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_exceptions.h"
#include "testing/log_capture.h"
#include "windowing/platform_impl/macos/app.h"
#include "windowing/platform_impl/macos/app_delegate.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/testing.h"

using namespace kesh::platform_impl::platform;
using objc::BOOL;
using objc::id;
using Strings = std::vector<std::string>;

namespace {

// Writes each event the application receives as a short line.
struct RecordingHandler : EventHandler {
    Strings* seen;
    bool* dropped;
    RecordingHandler(Strings* s, bool* d) : seen(s), dropped(d) {}
    ~RecordingHandler() override { *dropped = true; }
    std::string debug_string() const override { return "RecordingHandler"; }
    void handle_nonuser_event(InternalEvent event, ControlFlow&) override {
        std::string line(kesh::event::event_name(event.index()));
        if (auto* o = event.get_if<kesh::event::Opened>()) {
            line += "(";
            for (size_t i = 0; i < o->urls.size(); ++i) line += (i ? " " : "") + o->urls[i].as_str();
            line += ")";
        }
        if (auto* r = event.get_if<kesh::event::Reopen>()) line += r->has_visible_windows ? "(true)" : "(false)";
        seen->push_back(line);
    }
    void handle_user_events(ControlFlow&) override {}
};

class AppDelegate : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        HANDLER().set_callback(std::make_unique<RecordingHandler>(&seen, &dropped));
        delegate = new_app_delegate();
    }
    // The handler writes into this fixture: it goes before the fixture does.
    void TearDown() override { kesh::testing::reset(); }

    BOOL will_continue(std::string_view type) {
        auto text = macos::NSString::stringWithUTF8String(type);
        return objc::send<BOOL, id, const macos::NSString*>(
            delegate.get(), "application:willContinueUserActivityWithType:", nullptr, text.get());
    }
    BOOL continue_activity(const macos::NSUserActivity& activity) {
        return objc::send<BOOL, id, const macos::NSUserActivity*, id>(
            delegate.get(), "application:continueUserActivity:restorationHandler:", nullptr, &activity, nullptr);
    }
    void open_urls(std::vector<macos::NSURL> urls) {
        auto array = macos::NSArray<macos::NSURL>::arrayWithObjects(std::move(urls));
        objc::send<void, id, const macos::NSArray<macos::NSURL>*>(delegate.get(), "application:openURLs:", nullptr,
                                                                  &array);
    }
    BOOL reopen(bool has_visible_windows) {
        return objc::send<BOOL, id, BOOL>(delegate.get(), "applicationShouldHandleReopen:hasVisibleWindows:", nullptr,
                                          has_visible_windows);
    }
    void tell(const char* selector) { objc::send<void, id>(delegate.get(), selector, nullptr); }

    Strings seen;
    bool dropped = false;
    objc::Strong<objc::Object> delegate;
};

TEST_F(AppDelegate, BothClassesAreDeclaredInTheRuntimeWithTheirSelectorsAndTheAuxStateIvar) {
    EXPECT_EQ(objc::class_getSuperclass(app_class()), macos::NSApplication::class_object());
    EXPECT_NE(objc::class_getMethodImplementation(app_class(), objc::sel("sendEvent:")).fn,
              objc::class_getMethodImplementation(macos::NSApplication::class_object(), objc::sel("sendEvent:")).fn)
        << "KeshApp has a sendEvent: of its own";
    EXPECT_EQ(objc::object_getClass(shared_kesh_application()), app_class());

    objc::Class* cls = app_delegate_class();
    EXPECT_STREQ(objc::class_getName(cls), "KeshAppDelegateParent");
    EXPECT_STREQ(objc::class_getName(objc::class_getSuperclass(cls)), "NSResponder");
    EXPECT_EQ(objc::object_getClass(delegate.get()), cls);
    for (const char* selector :
         {"dealloc", "applicationDidFinishLaunching:", "applicationWillTerminate:", "application:openURLs:",
          "application:willContinueUserActivityWithType:", "application:continueUserActivity:restorationHandler:",
          "applicationShouldHandleReopen:hasVisibleWindows:", "applicationSupportsSecureRestorableState:"}) {
        SCOPED_TRACE(selector);
        EXPECT_TRUE(objc::class_respondsToSelector(cls, objc::sel(selector)));
    }
    const objc::Ivar* ivar = objc::class_getInstanceVariable(cls, "auxState");
    ASSERT_NE(ivar, nullptr);
    EXPECT_EQ(ivar->size, 8u);
    EXPECT_EQ(ivar->alignment, alignof(void*));
    ASSERT_NE(aux_state(delegate.get()), nullptr);
    EXPECT_FALSE(aux_state(delegate.get())->dock_shown_at.has_value());
    EXPECT_TRUE((objc::send<BOOL, id>(delegate.get(), "applicationSupportsSecureRestorableState:", nullptr)));
}

TEST_F(AppDelegate, OnlyAWebBrowsingActivityWithAParsableUrlOpensIt) {
    auto capture = testing_support::LogCapture::install();
    EXPECT_TRUE(will_continue(macos::NSUserActivityTypeBrowsingWeb));
    EXPECT_FALSE(will_continue("com.example.reading"));

    auto web = [](std::optional<std::string> url) {
        macos::NSUserActivity a;
        a.activityType = macos::NSString::stringWithUTF8String(macos::NSUserActivityTypeBrowsingWeb);
        if (url) a.webpageURL = macos::NSURL{*url};
        return a;
    };
    macos::NSUserActivity other = web("https://example.com/");
    other.activityType = macos::NSString::stringWithUTF8String("com.example.reading");
    struct Case {
        const char* name;
        macos::NSUserActivity activity;
        bool answer;
        Strings events;
        std::string last_record;
    } cases[] = {
        {"another type", other, false, {}, "Trigger `application:continueUserActivity:restorationHandler:`"},
        {"no type at all",
         macos::NSUserActivity{},
         false,
         {},
         "Trigger `application:continueUserActivity:restorationHandler:`"},
        {"no url",
         web(std::nullopt),
         false,
         {},
         "`application:continueUserActivity:restorationHandler:`: restore webbrowsing activity but url is empty"},
        {"a url without text",
         web(std::nullopt),
         false,
         {},
         "`application:continueUserActivity:restorationHandler:`: restore webbrowsing activity but url is empty"},
        {"a url that does not parse",
         web("not a url"),
         false,
         {},
         "`application:continueUserActivity:restorationHandler:`: failed to parse url "},
        {"a web url",
         web("https://Example.com/a"),
         true,
         {"Opened(https://example.com/a)"},
         "Completed `application:continueUserActivity:restorationHandler:`"},
    };
    cases[3].activity.webpageURL = macos::NSURL{std::nullopt};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        auto before = capture->records().size();
        EXPECT_EQ(continue_activity(c.activity), c.answer);
        EXPECT_EQ(seen, c.events);
        auto records = capture->records();
        std::vector<support::log::Record> mine(records.begin() + static_cast<long>(before), records.end());
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine.front().message, "Trigger `application:continueUserActivity:restorationHandler:`");
        EXPECT_EQ(mine.back().message.rfind(c.last_record, 0), 0u) << mine.back().message;
        EXPECT_LE(mine.size(), 2u) << "nothing beyond the first trace and the outcome";
    }
}

TEST_F(AppDelegate, OpenedAndReopenBeforeLaunchReachTheApplicationAtOnceAndBeforeInit) {
    ASSERT_FALSE(HANDLER().ready.load());
    open_urls({{"https://example.com/"}, {"not a url"}, {std::nullopt}, {"vellorane://localhost/x"}});
    EXPECT_FALSE(reopen(false));
    EXPECT_EQ(seen, (Strings{"Opened(https://example.com/ vellorane://localhost/x)", "Reopen(false)"}));
    tell("applicationDidFinishLaunching:");
    EXPECT_TRUE(HANDLER().ready.load());
    EXPECT_TRUE(reopen(true));
    EXPECT_EQ(seen, (Strings{"Opened(https://example.com/ vellorane://localhost/x)", "Reopen(false)", "NewEvents",
                             "Reopen(true)"}));
}

TEST_F(AppDelegate, WillTerminateOutsideTheCallbackEndsTheLoopAndNothingReachesTheApplicationAfter) {
    tell("applicationDidFinishLaunching:");
    tell("applicationWillTerminate:");
    EXPECT_EQ(seen, (Strings{"NewEvents", "LoopDestroyed"}));
    EXPECT_TRUE(dropped) << "the callback is let go";
    reopen(true);
    open_urls({{"https://example.com/"}});
    EXPECT_EQ(seen.size(), 2u);
}

// NSApplication's own sendEvent:, replaced for the test by one that counts.
int g_application_sends = 0;
void counting_send_event(id, objc::SEL, const macos::NSEvent*) { ++g_application_sends; }

TEST_F(AppDelegate, CommandKeyUpsGoToTheKeyWindowOrNowhereAndNeverToNSApplication) {
    auto capture = testing_support::LogCapture::install();
    macos::NSApplication* app = shared_kesh_application();
    objc::Method* own = objc::class_getInstanceMethod(macos::NSApplication::class_object(), objc::sel("sendEvent:"));
    objc::IMP original = objc::method_setImplementation(own, objc::imp(&counting_send_event));
    struct KeyWindow : macos::NSResponder {
        int got = 0;
        void sendEvent(const macos::NSEvent&) override { ++got; }
    } key_window;
    bool has_key_window = false;
    macos::NSApplication::setWindowDirectory(
        {[&]() -> macos::NSResponder* { return has_key_window ? &key_window : nullptr; }, nullptr});
    macos::NSEvent cmd_up;
    cmd_up.type = macos::NSEventTypeKeyUp;
    cmd_up.modifierFlags = macos::NSEventModifierFlagCommand | macos::NSEventModifierFlagShift;
    macos::NSEvent plain_up = cmd_up;
    plain_up.modifierFlags = 0;
    macos::NSEvent right_down;
    right_down.type = macos::NSEventTypeRightMouseDown;
    right_down.buttonNumber = 1;
    struct Case {
        const char* name;
        const macos::NSEvent& event;
        bool key_window;
        int key_window_gets, application_gets;
        size_t skip_records;
    } cases[] = {
        {"Command key-up, no key window: dropped", cmd_up, false, 0, 0, 1},
        {"Command key-up to the key window only", cmd_up, true, 1, 0, 0},
        {"a plain key-up goes the usual way", plain_up, true, 0, 1, 0},
        {"a button press is passed on", right_down, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_application_sends = 0;
        key_window.got = 0;
        has_key_window = c.key_window;
        auto before = capture->count("skip sending CMD keyEvent - app has no keyWindow");
        app->sendEvent(c.event);
        EXPECT_EQ(key_window.got, c.key_window_gets);
        EXPECT_EQ(g_application_sends, c.application_gets);
        EXPECT_EQ(capture->count("skip sending CMD keyEvent - app has no keyWindow") - before, c.skip_records);
    }
    objc::method_setImplementation(own, original);
    auto records = capture->with_message("skip sending CMD keyEvent - app has no keyWindow");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, support::log::Level::Debug);
    EXPECT_EQ(records[0].target, "kesh::platform_impl::platform::app");
    // Only the button press became a device event.
    auto pending = HANDLER().take_pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(debug_string(pending[0]),
              "StaticEvent(DeviceEvent { device_id: DeviceId, event: Button { button: 1, "
              "state: Pressed } })");
}

TEST_F(AppDelegate, ReleasingTheDelegateFreesItsAuxStateAndTheApplicationForgetsIt) {
    auto* app = macos::NSApplication::sharedApplication();
    app->setDelegate(delegate.get());
    delegate.reset();
    EXPECT_FALSE(app->delegate());
    app->finishLaunching();  // nothing to tell
    EXPECT_TRUE(seen.empty());
}

using AppDelegateDeathTest = AppDelegate;

TEST_F(AppDelegateDeathTest, AnExceptionInTheUrlOrActivityMessagesStopsTheProgram) {
    macos::NSUserActivity web;
    web.activityType = macos::NSString::stringWithUTF8String(macos::NSUserActivityTypeBrowsingWeb);
    web.webpageURL = macos::NSURL{"https://example.com/"};
    EXPECT_DEATH(
        {
            macos::testing::raise_on_next_message("objectAtIndex:",
                                                  macos::testing::make_exception("NSRangeException", "index 0"));
            open_urls({{"https://example.com/"}});
        },
        "uncaught NSRangeException: index 0\n0 frame-zero\n1 frame-one");
    EXPECT_DEATH(
        {
            macos::testing::raise_on_next_message("isEqualToString:", nullptr);
            continue_activity(web);
        },
        "uncaught exception nil");
}

}  // namespace
