#pragma once
// The application object: one shared instance (of the class that first asks for it), its
// delegate, its event queue, run and stop, posting and sending events, its appearance and its
// presentation options. It is an object of the runtime (class NSApplication, or the run-time
// subclass that made it), so code may ask it by selector what it answers.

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
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

// A scope in which autoreleased objects are collected; nothing is autoreleased here.
struct NSAutoreleasePool {
    NSAutoreleasePool() {}  // NOLINT: a scope, used for its lifetime
    ~NSAutoreleasePool() {}
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
};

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
    std::string activityType;
    std::optional<NSURL> webpageURL;
};

// The messages the application sends its delegate; every one has a default answer.
class NSApplicationDelegate : public NSResponder {
public:
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillTerminate() {}
    virtual void application_openURLs(const std::vector<NSURL>& urls) {}
    virtual bool application_willContinueUserActivityWithType(const std::string& type) { return false; }
    virtual bool application_continueUserActivity_restorationHandler(const NSUserActivity& activity) { return false; }
    virtual bool applicationShouldHandleReopen_hasVisibleWindows(bool flag) { return true; }
    virtual bool applicationSupportsSecureRestorableState() { return false; }
};

// Where the application finds its windows (the window system fills it in).
struct NSWindowDirectory {
    std::function<NSResponder*()> key_window;
    std::function<NSResponder*(NSInteger window_number)> window_with_number;
};

using NSApplicationPresentationOptions = std::uint64_t;

class NSApplication : public objc::Object, public NSResponder {
public:
    NSApplication();
    ~NSApplication() override;
    static objc::Class* class_object();

    // The shared application, created as a plain NSApplication if nothing asked before.
    static NSApplication* sharedApplication();
    // The shared application, created by `make` if nothing asked before.
    static NSApplication* sharedApplication(const std::function<std::unique_ptr<NSApplication>()>& make);
    static void setWindowDirectory(NSWindowDirectory directory);

    void setDelegate(std::weak_ptr<NSApplicationDelegate> delegate);
    std::shared_ptr<NSApplicationDelegate> delegate() const { return delegate_.lock(); }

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

    // Routes the event: key events to the key window, others to the window they name.
    virtual void sendEvent(const NSEvent& event) override;

    NSResponder* keyWindow() const;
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

    // The event sendEvent: is handing on right now; none outside it.
    const std::optional<NSEvent>& currentEvent() const { return current_event_; }

    // The appearance set on the application (nil: follow the system), and the one in effect.
    objc::Strong<NSAppearance> appearance() const;
    void setAppearance(objc::Strong<NSAppearance> appearance);
    objc::Strong<NSAppearance> effectiveAppearance() const;

    NSApplicationPresentationOptions presentationOptions() const { return presentation_options_; }
    void setPresentationOptions(NSApplicationPresentationOptions options) { presentation_options_ = options; }

protected:
    // For run-time subclasses: the instance's class.
    explicit NSApplication(objc::Class* cls);

private:
    std::weak_ptr<NSApplicationDelegate> delegate_;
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
