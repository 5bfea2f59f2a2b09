/*
 * Implements WebKit's view classes as C++ objects registered with the object runtime.
 * register_webkit_classes ties each selector to a static function of WebKitImpl, which casts self
 * to its C++ type and works on its fields. Instances come from class_createInstance, with the
 * factories below supplying the C++ objects. A web view copies its configuration at
 * initialisation, and the copy shares the process pool, so views made from one configuration are
 * counted in one pool. The classes must be registered before make, alloc_init or showInspector
 * looks them up by name.
 */
#include "platform/macos/webkit/webkit.h"

namespace macos {

// The constructors are private, so these factories are declared friends of their classes. Each is
// handed to class_setInstanceFactory below and passes on the class it is given, which lets a
// subclass instance carry its own class.
objc::Object* make_process_pool_instance(objc::Class* cls) { return new WKProcessPool(cls); }
objc::Object* make_preferences_instance(objc::Class* cls) { return new WKPreferences(cls); }
objc::Object* make_configuration_instance(objc::Class* cls) { return new WKWebViewConfiguration(cls); }
objc::Object* make_web_view_instance(objc::Class* cls) { return new WKWebView(cls); }

namespace {
using objc::BOOL;
using objc::id;
using objc::SEL;

// Unchecked: it is used only on self, whose class is settled by where the method was registered.
// Object arguments go through objc::cast instead, and its result is tested before use.
template <class T>
T* as(id self) {
    return static_cast<T*>(self);
}
}  // namespace

// The run-time face of the web view classes.
struct WebKitImpl {
    // WKProcessPool
    static void warm_initial_process(id self, SEL) {
        auto* pool = as<WKProcessPool>(self);
        ++pool->warm_ups_;
        // A pool holds at most one prewarmed process, so this is a flag while warm_ups_ counts the
        // calls: after two calls on a new pool warm_ups_ is 2 but the process count is 1.
        pool->prewarmed_ = true;
    }
    static std::uint64_t web_process_count(id self, SEL) { return as<WKProcessPool>(self)->web_process_count(); }
    static std::uint64_t web_process_count_ignoring_prewarmed(id self, SEL) {
        return as<WKProcessPool>(self)->processes_;
    }

    // WKPreferences
#define PREFERENCE(getter, setter, field)                                       \
    static BOOL getter(id self, SEL) { return as<WKPreferences>(self)->field; } \
    static void setter(id self, SEL, BOOL value) { as<WKPreferences>(self)->field = value; }
    // Each use defines a getter and a setter over one WKPreferences field. The names must match
    // those given to class_addMethod below.
    PREFERENCE(hidden_page_throttling, set_hidden_page_throttling, hidden_page_dom_timer_throttling_)
    PREFERENCE(isolated_tree, set_isolated_tree, accessibility_isolated_tree_)
    PREFERENCE(dom_timers_throttling, set_dom_timers_throttling, dom_timers_throttling_)
    PREFERENCE(app_nap, set_app_nap, app_nap_)
#undef PREFERENCE
    static std::uint64_t inactive_scheduling_policy(id self, SEL) {
        return as<WKPreferences>(self)->inactive_scheduling_policy_;
    }
    static void set_inactive_scheduling_policy(id self, SEL, std::uint64_t policy) {
        as<WKPreferences>(self)->inactive_scheduling_policy_ = policy;
    }

    // WKWebViewConfiguration
    static id process_pool(id self, SEL) { return as<WKWebViewConfiguration>(self)->pool_.get(); }
    static void set_process_pool(id self, SEL, id pool) {
        // Null or an object of another class leaves the present pool in place. Initialisation and
        // the web view's destructor use pool_ without a null test, so it must stay set.
        if (auto* p = objc::cast<WKProcessPool>(pool))
            as<WKWebViewConfiguration>(self)->pool_ = objc::Strong<WKProcessPool>::retain(p);
    }
    static id preferences(id self, SEL) { return as<WKWebViewConfiguration>(self)->preferences_.get(); }
    static void set_cpu_limit(id self, SEL, double limit) { as<WKWebViewConfiguration>(self)->cpu_limit_ = limit; }
    static double cpu_limit(id self, SEL) { return as<WKWebViewConfiguration>(self)->cpu_limit_; }
    static void set_display_name(id self, SEL, id name) {
        auto* c = as<WKWebViewConfiguration>(self);
        if (auto* s = objc::cast<NSString>(name)) {
            // The name is kept in two forms, the string for the C++ accessor and an NSString that
            // the getter can return while the configuration owns it. Both must change together;
            // null or an object that is not a string clears both.
            c->display_name_ = s->UTF8String();
            c->display_name_object_ = NSString::stringWithUTF8String(s->UTF8String());
        } else {
            c->display_name_.reset();
            c->display_name_object_.reset();
        }
    }
    static id display_name(id self, SEL) { return as<WKWebViewConfiguration>(self)->display_name_object_.get(); }

    // WKWebView: WebKit's own initialisation takes a copy of the configuration and a web content
    // process of its pool (the prewarmed one when there is one).
    static id init_with_frame_configuration(id self, SEL, NSRect frame, id configuration) {
        auto* view = as<WKWebView>(self);
        view->setFrame(frame);
        auto* given = objc::cast<WKWebViewConfiguration>(configuration);
        // The copy has its own display name and CPU limit, so later changes to those in the
        // caller's configuration do not reach this view. Without a usable configuration the view
        // gets a default one with a new pool.
        view->configuration_ = given ? given->copy() : WKWebViewConfiguration::make();
        WKProcessPool* pool = view->configuration_->pool_.get();
        // Taking over a prewarmed process keeps the total: 0 running plus 1 prewarmed becomes 1
        // running plus 0. With none prewarmed the total rises by one.
        pool->prewarmed_ = false;
        ++pool->processes_;
        return self;
    }
};

// Every configuration starts with a pool and preferences, so the initialiser above can use the
// pool at once. copy() then replaces both with the shared ones.
WKWebViewConfiguration::WKWebViewConfiguration(objc::Class* cls) : objc::Object(cls) {
    pool_ = WKProcessPool::make();
    preferences_ = objc::Strong<WKPreferences>::adopt(
        objc::cast<WKPreferences>(objc::class_createInstance(WKPreferences::class_object())));
}

WKWebView::~WKWebView() {
    // Gives back the process counted at initialisation. configuration_ is null when the view was
    // created but never initialised, and the test for zero keeps the unsigned count from wrapping.
    if (configuration_ && configuration_->pool_->processes_ > 0) --configuration_->pool_->processes_;
}

namespace detail {
// NSObject, NSView and NSWindow must already be registered, since they are looked up here as
// superclasses.
void register_webkit_classes() {
    using namespace objc;
    using W = WebKitImpl;
    Class* object = objc_getClass("NSObject");

    Class* pool = objc_allocateClassPair(object, "WKProcessPool");
    class_setInstanceFactory(pool, &make_process_pool_instance);
    // The type string gives the return type, then self (@) and the selector (:), then the
    // arguments: v is void, Q an unsigned 64-bit integer, c a BOOL, d a double and @ an object. It
    // must agree with the function's signature.
    class_addMethod(pool, sel("_warmInitialProcess"), imp(&W::warm_initial_process), "v@:");
    class_addMethod(pool, sel("_webProcessCount"), imp(&W::web_process_count), "Q@:");
    class_addMethod(pool, sel("_webProcessCountIgnoringPrewarmed"), imp(&W::web_process_count_ignoring_prewarmed),
                    "Q@:");
    objc_registerClassPair(pool);

    Class* prefs = objc_allocateClassPair(object, "WKPreferences");
    class_setInstanceFactory(prefs, &make_preferences_instance);
    class_addMethod(prefs, sel("_hiddenPageDOMTimerThrottlingEnabled"), imp(&W::hidden_page_throttling), "c@:");
    class_addMethod(prefs, sel("_setHiddenPageDOMTimerThrottlingEnabled:"), imp(&W::set_hidden_page_throttling),
                    "v@:c");
    class_addMethod(prefs, sel("_accessibilityIsolatedTreeEnabled"), imp(&W::isolated_tree), "c@:");
    class_addMethod(prefs, sel("_setAccessibilityIsolatedTreeEnabled:"), imp(&W::set_isolated_tree), "v@:c");
    class_addMethod(prefs, sel("_domTimersThrottlingEnabled"), imp(&W::dom_timers_throttling), "c@:");
    class_addMethod(prefs, sel("_setDOMTimersThrottlingEnabled:"), imp(&W::set_dom_timers_throttling), "v@:c");
    class_addMethod(prefs, sel("_appNapEnabled"), imp(&W::app_nap), "c@:");
    class_addMethod(prefs, sel("_setAppNapEnabled:"), imp(&W::set_app_nap), "v@:c");
    class_addMethod(prefs, sel("inactiveSchedulingPolicy"), imp(&W::inactive_scheduling_policy), "Q@:");
    class_addMethod(prefs, sel("setInactiveSchedulingPolicy:"), imp(&W::set_inactive_scheduling_policy), "v@:Q");
    objc_registerClassPair(prefs);

    Class* config = objc_allocateClassPair(object, "WKWebViewConfiguration");
    class_setInstanceFactory(config, &make_configuration_instance);
    class_addMethod(config, sel("processPool"), imp(&W::process_pool), "@@:");
    class_addMethod(config, sel("setProcessPool:"), imp(&W::set_process_pool), "v@:@");
    class_addMethod(config, sel("preferences"), imp(&W::preferences), "@@:");
    class_addMethod(config, sel("_setCPULimit:"), imp(&W::set_cpu_limit), "v@:d");
    class_addMethod(config, sel("_cpuLimit"), imp(&W::cpu_limit), "d@:");
    class_addMethod(config, sel("_setProcessDisplayName:"), imp(&W::set_display_name), "v@:@");
    class_addMethod(config, sel("_processDisplayName"), imp(&W::display_name), "@@:");
    objc_registerClassPair(config);

    Class* web_view = objc_allocateClassPair(objc_getClass("NSView"), "WKWebView");
    class_setInstanceFactory(web_view, &make_web_view_instance);
    class_addMethod(web_view, sel("initWithFrame:configuration:"), imp(&W::init_with_frame_configuration),
                    "@@:{CGRect=dddd}@");
    objc_registerClassPair(web_view);

    // Adds no methods or factory of its own; the separate class gives the inspector's window a
    // class name that can be told apart from NSWindow.
    Class* inspector = objc_allocateClassPair(objc_getClass("NSWindow"), "_WKInspectorWindow");
    objc_registerClassPair(inspector);
}
}  // namespace detail

objc::Class* WKProcessPool::class_object() { return objc::objc_getClass("WKProcessPool"); }
objc::Class* WKPreferences::class_object() { return objc::objc_getClass("WKPreferences"); }
objc::Class* WKWebViewConfiguration::class_object() { return objc::objc_getClass("WKWebViewConfiguration"); }
objc::Class* WKWebView::class_object() { return objc::objc_getClass("WKWebView"); }

objc::Strong<WKProcessPool> WKProcessPool::make() {
    // adopt takes over the reference that creation returns; retaining here as well would leak the
    // object.
    return objc::Strong<WKProcessPool>::adopt(objc::cast<WKProcessPool>(objc::class_createInstance(class_object())));
}

objc::Strong<WKWebViewConfiguration> WKWebViewConfiguration::make() {
    return objc::Strong<WKWebViewConfiguration>::adopt(
        objc::cast<WKWebViewConfiguration>(objc::class_createInstance(class_object())));
}

objc::Strong<WKWebViewConfiguration> WKWebViewConfiguration::copy() const {
    // make() builds a pool and preferences that the next two assignments replace, so the copy
    // shares those of the source.
    auto out = make();
    out->pool_ = pool_;
    out->preferences_ = preferences_;
    out->display_name_ = display_name_;
    if (display_name_) out->display_name_object_ = NSString::stringWithUTF8String(*display_name_);
    out->cpu_limit_ = cpu_limit_;
    return out;
}

objc::Strong<WKWebView> WKWebView::alloc_init(objc::Class* cls, NSRect frame, WKWebViewConfiguration* configuration) {
    auto view = objc::Strong<WKWebView>::adopt(objc::cast<WKWebView>(objc::class_createInstance(cls)));
    // Sent through the runtime rather than called directly, so a subclass's own initialiser runs.
    objc::send<objc::id, NSRect, objc::id>(view.get(), "initWithFrame:configuration:", frame, configuration);
    return view;
}

NSWindow* WKWebView::showInspector() {
    if (!inspector_) {
        objc::Class* cls = objc::objc_getClass("_WKInspectorWindow");
        auto* raw = objc::cast<NSWindow>(objc::class_createInstance(cls));
        auto window = objc::Strong<NSWindow>::adopt(raw);
        // A window released on closing would leave inspector_ pointing at a dead object; here the
        // strong reference alone decides its lifetime.
        window->setReleasedWhenClosed(false);
        objc::id made = objc::send<objc::id, NSRect, NSWindowStyleMask, NSBackingStoreType, objc::BOOL>(
            raw, "initWithContentRect:styleMask:backing:defer:", NSMakeRect(0, 0, 800, 600),
            NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable, NSBackingStoreBuffered,
            objc::NO);
        // inspector_ is still unset here, so a failed initialisation drops the window and the next
        // call tries again.
        if (!made) return nullptr;
        inspector_ = std::move(window);
    }
    // Reached on every successful call, so an inspector that was closed or covered is shown again
    // in the same window.
    inspector_->orderFront(nullptr);
    return inspector_.get();
}

}  // namespace macos
