#include "platform/macos/appkit/application.h"

#include <utility>

#include "platform/macos/core_foundation/internal.h"
#include "platform/macos/desktop/desktop_channel.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"

namespace macos {
namespace {

std::mutex g_app_mutex;
std::unique_ptr<NSApplication> g_app;
NSWindowDirectory g_directory;

void perform_nothing(void*) {}

bool is_key_event(NSEventType type) {
    return type == NSEventTypeKeyDown || type == NSEventTypeKeyUp || type == NSEventTypeFlagsChanged;
}

}  // namespace

// The class NSApplication's own methods.
struct ApplicationClass {
    static objc::Object* make_instance(objc::Class* cls) { return new NSApplication(cls); }
    static objc::id shared(objc::id cls, objc::SEL) {
        std::lock_guard lock(g_app_mutex);
        if (!g_app)
            g_app.reset(static_cast<NSApplication*>(objc::class_createInstance(static_cast<objc::Class*>(cls))));
        return g_app.get();
    }
    static void send_event(objc::id self, objc::SEL, const NSEvent* event) {
        if (event) static_cast<NSApplication*>(self)->route(*event);
    }
};

namespace {
// What code may ask of the application by selector.
objc::id app_effective_appearance(objc::id self, objc::SEL) {
    return static_cast<NSApplication*>(self)->effectiveAppearance().take();  // +1 for the caller
}
void app_set_appearance(objc::id self, objc::SEL, objc::id appearance) {
    static_cast<NSApplication*>(self)->setAppearance(
        objc::Strong<NSAppearance>::retain(static_cast<NSAppearance*>(appearance)));
}
NSApplicationPresentationOptions app_presentation_options(objc::id self, objc::SEL) {
    return static_cast<NSApplication*>(self)->presentationOptions();
}
void app_set_presentation_options(objc::id self, objc::SEL, NSApplicationPresentationOptions options) {
    static_cast<NSApplication*>(self)->setPresentationOptions(options);
}
}  // namespace

namespace detail {
void register_application_classes() {
    using namespace objc;
    Class* cls = objc_allocateClassPair(objc_getClass("NSResponder"), "NSApplication");
    class_setInstanceFactory(cls, &ApplicationClass::make_instance);
    class_addMethod(object_getClass(cls), sel("sharedApplication"), imp(&ApplicationClass::shared), "@@:");
    class_addMethod(cls, sel("sendEvent:"), imp(&ApplicationClass::send_event), "v@:^{NSEvent}");
    class_addMethod(cls, sel("effectiveAppearance"), imp(&app_effective_appearance), "@@:");
    class_addMethod(cls, sel("setAppearance:"), imp(&app_set_appearance), "v@:@");
    class_addMethod(cls, sel("presentationOptions"), imp(&app_presentation_options), "Q@:");
    class_addMethod(cls, sel("setPresentationOptions:"), imp(&app_set_presentation_options), "v@:Q");
    objc_registerClassPair(cls);
}
}  // namespace detail

objc::Class* NSApplication::class_object() { return objc::objc_getClass("NSApplication"); }

NSApplication::NSApplication(objc::Class* cls) : objc::Object(cls) {
    // The window server's port: signalled whenever an event is queued.
    CFRunLoopSourceContext context;
    context.perform = perform_nothing;
    event_source_ = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetMain(), event_source_, kCFRunLoopCommonModes);
}

NSApplication::~NSApplication() { CFRelease(event_source_); }

NSApplication* NSApplication::sharedApplication() { return sharedApplication(class_object()); }

NSApplication* NSApplication::sharedApplication(objc::Class* cls) {
    return static_cast<NSApplication*>(objc::send<objc::id>(cls, "sharedApplication"));
}

void NSApplication::setWindowDirectory(NSWindowDirectory directory) {
    std::lock_guard lock(g_app_mutex);
    g_directory = std::move(directory);
}

void NSApplication::setDelegate(objc::id delegate) { delegate_ = objc::WeakRef(delegate); }

objc::Strong<objc::Object> NSApplication::delegate() const {
    return objc::Strong<objc::Object>::adopt(delegate_.load_retained());
}

void NSApplication::tell_delegate(const char* selector) {
    auto d = delegate();
    if (d && objc::object_respondsToSelector(d.get(), objc::sel(selector)))
        objc::send<void, objc::id>(d.get(), selector, nullptr);
}

void NSApplication::finishLaunching() {
    if (launched_) return;
    launched_ = true;
    // The desktop around a live application: a test may play it through the desktop channel.
    if (!internal::test_mode()) desktop_channel::start_from_environment();
    tell_delegate("applicationDidFinishLaunching:");
}

void NSApplication::run() {
    if (!pthread_main_np()) support::fatal("NSApplication run must be called on the main thread");
    finishLaunching();
    running_ = true;
    stop_requested_ = false;
    while (!stop_requested_) {
        if (auto event = nextEventMatchingMask(NSEventMaskAny, kDistantFuture, kCFRunLoopDefaultMode, true)) {
            sendEvent(*event);
        }
    }
    stop_requested_ = false;
    running_ = false;
}

void NSApplication::stop(const void*) { stop_requested_ = true; }

void NSApplication::postEvent(const NSEvent& event, bool atStart) {
    {
        std::lock_guard lock(events_mutex_);
        if (atStart) {
            events_.push_front(event);
        } else {
            events_.push_back(event);
        }
    }
    CFRunLoopSourceSignal(event_source_);
    CFRunLoopWakeUp(CFRunLoopGetMain());
}

std::optional<NSEvent> NSApplication::nextEventMatchingMask(NSUInteger, NSTimeInterval timeout, CFRunLoopMode mode,
                                                            bool dequeue) {
    const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + timeout;
    for (;;) {
        {
            std::lock_guard lock(events_mutex_);
            if (!events_.empty()) {
                NSEvent event = events_.front();
                if (dequeue) {
                    events_.pop_front();
                    current_event_ = event;
                }
                return event;
            }
        }
        CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
        if (now >= deadline) return std::nullopt;
        auto result = CFRunLoopRunInMode(mode, deadline - now, true);
        if (result == kCFRunLoopRunStopped) return std::nullopt;
    }
}

void NSApplication::sendEvent(const NSEvent& event) {
    std::optional<NSEvent> outer = std::exchange(current_event_, event);
    struct Restore {
        std::optional<NSEvent>& current;
        std::optional<NSEvent>& outer;
        ~Restore() { current = std::move(outer); }
    } restore{current_event_, outer};
    objc::send<void, const NSEvent*>(this, "sendEvent:", &event);
}

void NSApplication::route(const NSEvent& event) {
    if (event.type == NSEventTypeApplicationDefined) return;
    NSResponder* target = nullptr;
    if (is_key_event(event.type)) {
        target = keyWindow();
    } else {
        NSWindowDirectory directory;
        {
            std::lock_guard lock(g_app_mutex);
            directory = g_directory;
        }
        if (directory.window_with_number && event.windowNumber != 0) {
            target = directory.window_with_number(event.windowNumber);
        }
    }
    if (!target) return;
    target->sendEvent(event);
}

objc::Strong<NSAppearance> NSApplication::appearance() const { return appearance_; }

void NSApplication::setAppearance(objc::Strong<NSAppearance> appearance) { appearance_ = std::move(appearance); }

objc::Strong<NSAppearance> NSApplication::effectiveAppearance() const {
    return appearance_ ? appearance_ : NSAppearance::system_appearance();
}

NSResponder* NSApplication::keyWindow() const {
    std::function<NSResponder*()> key_window;
    {
        std::lock_guard lock(g_app_mutex);
        key_window = g_directory.key_window;
    }
    return key_window ? key_window() : nullptr;
}

namespace internal {

void reset_application() {
    std::unique_ptr<NSApplication> app;
    std::lock_guard lock(g_app_mutex);
    app = std::move(g_app);
    g_directory = {};
}

}  // namespace internal
}  // namespace macos
