#pragma once
// WebKit's web view classes as the object runtime sees them: WKWebView (initialised through
// initWithFrame:configuration:), its configuration, preferences and web process pool, and the
// inspector's window class _WKInspectorWindow. The private methods whose names start with an
// underscore are ordinary methods of the classes, so a test can take any of them away as a
// system that lacks it would.
//
// A pool counts the web content processes running for it: it may hold one prewarmed process,
// which the next web view takes over; each web view keeps one process while it lives.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/foundation/foundation_objects.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

// WebKit's inactive scheduling policies: suspend (the default), throttle, none.
inline constexpr std::uint64_t WKInactiveSchedulingPolicySuspend = 0;
inline constexpr std::uint64_t WKInactiveSchedulingPolicyThrottle = 1;
inline constexpr std::uint64_t WKInactiveSchedulingPolicyNone = 2;

class WKProcessPool : public objc::Object {
public:
    static objc::Class* class_object();
    static objc::Strong<WKProcessPool> make();
    bool has_prewarmed_process() const { return prewarmed_; }
    // Running web content processes, the prewarmed one included.
    std::uint64_t web_process_count() const { return processes_ + (prewarmed_ ? 1 : 0); }
    std::uint64_t web_process_count_ignoring_prewarmed() const { return processes_; }
    int warm_ups() const { return warm_ups_; }

private:
    friend objc::Object* make_process_pool_instance(objc::Class*);
    friend struct WebKitImpl;
    friend class WKWebView;
    explicit WKProcessPool(objc::Class* cls) : objc::Object(cls) {}
    bool prewarmed_ = false;
    std::uint64_t processes_ = 0;
    int warm_ups_ = 0;
};

class WKPreferences : public objc::Object {
public:
    static objc::Class* class_object();
    bool hidden_page_dom_timer_throttling() const { return hidden_page_dom_timer_throttling_; }
    bool accessibility_isolated_tree() const { return accessibility_isolated_tree_; }
    bool dom_timers_throttling() const { return dom_timers_throttling_; }
    bool app_nap() const { return app_nap_; }
    std::uint64_t inactive_scheduling_policy() const { return inactive_scheduling_policy_; }

private:
    friend objc::Object* make_preferences_instance(objc::Class*);
    friend struct WebKitImpl;
    explicit WKPreferences(objc::Class* cls) : objc::Object(cls) {}
    bool hidden_page_dom_timer_throttling_ = true;
    bool accessibility_isolated_tree_ = false;
    bool dom_timers_throttling_ = true;
    bool app_nap_ = true;
    std::uint64_t inactive_scheduling_policy_ = WKInactiveSchedulingPolicySuspend;
};

class WKWebViewConfiguration : public objc::Object {
public:
    static objc::Class* class_object();
    // A configuration with a pool and preferences of its own.
    static objc::Strong<WKWebViewConfiguration> make();
    WKProcessPool* processPool() const { return pool_.get(); }
    WKPreferences* preferences() const { return preferences_.get(); }
    const std::optional<std::string>& process_display_name() const { return display_name_; }
    double cpu_limit() const { return cpu_limit_; }
    // A copy sharing the pool and the preferences, as a web view takes at initialisation.
    objc::Strong<WKWebViewConfiguration> copy() const;

private:
    friend objc::Object* make_configuration_instance(objc::Class*);
    friend struct WebKitImpl;
    friend class WKWebView;
    explicit WKWebViewConfiguration(objc::Class* cls);
    objc::Strong<WKProcessPool> pool_;
    objc::Strong<WKPreferences> preferences_;
    std::optional<std::string> display_name_;
    objc::Strong<NSString> display_name_object_;
    double cpu_limit_ = 0.0;
};

class WKWebView : public NSView {
public:
    static objc::Class* class_object();
    // Allocates a web view of class cls (WKWebView or a subclass) and sends it
    // initWithFrame:configuration:.
    static objc::Strong<WKWebView> alloc_init(objc::Class* cls, NSRect frame, WKWebViewConfiguration* configuration);
    // The copy of the configuration taken at initialisation; nullptr before.
    WKWebViewConfiguration* configuration() const { return configuration_.get(); }
    // Shows the web inspector in a window of class _WKInspectorWindow, made at the first call.
    NSWindow* showInspector();
    NSWindow* inspector_window() const { return inspector_.get(); }

private:
    friend objc::Object* make_web_view_instance(objc::Class*);
    friend struct WebKitImpl;
    explicit WKWebView(objc::Class* cls) : NSView(cls) {}
    ~WKWebView() override;
    objc::Strong<WKWebViewConfiguration> configuration_;
    objc::Strong<NSWindow> inspector_;
};

namespace detail {
void register_webkit_classes();
}

}  // namespace macos
