#pragma once
// The application object: one shared instance (of the class that first asks for it), its
// delegate, its event queue, run and stop, posting and sending events, its appearance and its
// presentation options. It is an object of the runtime (class NSApplication, or the run-time
// subclass that made it), so code may ask it by selector what it answers, and a subclass may
// override sendEvent:. The delegate is any object of the runtime; the application holds it
// weakly and sends it the delegate messages it answers.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

// A scope in which autoreleased objects are collected; nothing is autoreleased here.
struct NSAutoreleasePool {
    NSAutoreleasePool() {}  // NOLINT: a scope, used for its lifetime
    ~NSAutoreleasePool() {}
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
};

class NSWindow;

class NSResponder {
public:
    virtual ~NSResponder() = default;
    virtual void sendEvent(const NSEvent& event) {}
};

struct NSURL {
    std::optional<std::string> absoluteString;  // nil when absent
};

inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSBrowsingWeb";

struct NSUserActivity {
    objc::Strong<NSString> activityType;
    std::optional<NSURL> webpageURL;
};

// Where the application finds its windows (the window system fills it in).
struct NSWindowDirectory {
    std::function<NSResponder*()> key_window;
    std::function<NSResponder*(NSInteger window_number)> window_with_number;
};

using NSApplicationPresentationOptions = std::uint64_t;

class NSApplication : public objc::Object, public NSResponder {
public:
    ~NSApplication() override;
    static objc::Class* class_object();

    // The shared application, created as a plain NSApplication if nothing asked before.
    static NSApplication* sharedApplication();
    // sharedApplication sent to a class (NSApplication or a subclass): the shared application,
    // created as an instance of that class if nothing asked before.
    static NSApplication* sharedApplication(objc::Class* cls);
    static void setWindowDirectory(NSWindowDirectory directory);

    // Not retained: the application stops sending to a delegate once it is freed.
    void setDelegate(objc::id delegate);
    // The delegate, retained for the caller; none when unset or freed.
    objc::Strong<objc::Object> delegate() const;

    // Finishes launching (once), then takes and sends events until stop: is noticed.
    void run();
    void finishLaunching();
    // Asks run to return after the event it is sending now (or the next one).
    void stop(const void* sender);
    bool isRunning() const { return running_; }

    // Queues an event for the application, at the front or the back. Any thread.
    void postEvent(const NSEvent& event, bool atStart);
    // The next queued event, running the main run loop in `mode` while none is there, for at most
    // `timeout` seconds; nullopt on time-out.
    std::optional<NSEvent> nextEventMatchingMask(NSUInteger mask, NSTimeInterval timeout, CFRunLoopMode mode,
                                                 bool dequeue);

    // Sends sendEvent: to the application, through its class: NSApplication's own routes key
    // events to the key window and others to the window they name. The event is the current
    // event while it is being sent.
    void sendEvent(const NSEvent& event) final;

    NSResponder* keyWindow() const;
    // The windows message: every live window, oldest first (defined with the windows, window.cpp).
    NSArray<objc::Strong<NSWindow>> windows() const;
    void activateIgnoringOtherApps(bool flag) { active_ = true; }
    bool isActive() const { return active_; }
    // Another application became active.
    void deactivate() { active_ = false; }
    // Bounces the Dock icon: 0 critical, 10 informational. Answers the request's number.
    NSInteger requestUserAttention(NSInteger type) {
        attention_requests_.push_back(type);
        return static_cast<NSInteger>(attention_requests_.size());
    }
    const std::vector<NSInteger>& attention_requests() const { return attention_requests_; }

    // The event being sent, else the last event taken off the queue; none before the first.
    const std::optional<NSEvent>& currentEvent() const { return current_event_; }

    // The appearance set on the application (nil: follow the system), and the one in effect.
    objc::Strong<NSAppearance> appearance() const;
    void setAppearance(objc::Strong<NSAppearance> appearance);
    objc::Strong<NSAppearance> effectiveAppearance() const;

    NSApplicationPresentationOptions presentationOptions() const { return presentation_options_; }
    void setPresentationOptions(NSApplicationPresentationOptions options) { presentation_options_ = options; }

private:
    friend struct ApplicationClass;
    explicit NSApplication(objc::Class* cls);
    // NSApplication's own sendEvent:.
    void route(const NSEvent& event);
    // Sends a delegate message when the delegate answers it.
    void tell_delegate(const char* selector);

    objc::WeakRef delegate_;
    std::mutex events_mutex_;
    std::deque<NSEvent> events_;
    CFRunLoopSourceRef event_source_;
    bool launched_ = false;
    bool running_ = false;
    bool stop_requested_ = false;
    bool active_ = false;
    std::vector<NSInteger> attention_requests_;
    std::optional<NSEvent> current_event_;
    objc::Strong<NSAppearance> appearance_;
    NSApplicationPresentationOptions presentation_options_ = 0;
};

namespace detail {
void register_application_classes();
}

inline constexpr NSUInteger NSEventMaskAny = ~0UL;
inline constexpr NSTimeInterval kDistantFuture = 63113904000.0;

}  // namespace macos
