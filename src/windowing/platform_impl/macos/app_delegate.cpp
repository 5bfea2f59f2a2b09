#include "windowing/platform_impl/macos/app_delegate.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/foundation_string.h"
#include "support/fatal.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/app_state.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::BOOL;
using objc::id;
using objc::SEL;

constexpr const char* kTarget = "kesh::platform_impl::platform::app_delegate";

objc::Class* g_delegate_class = nullptr;

void trace(const std::string& text) { support::log::trace(kTarget, text); }

void deliver(event::InternalEvent ev) { HANDLER().handle_nonuser_event(StaticEvent{std::move(ev)}); }

std::string url_list(const std::vector<event::Url>& urls) {
    std::string text = "[";
    for (size_t i = 0; i < urls.size(); ++i) text += (i ? ", " : "") + urls[i].as_str();
    return text + "]";
}

// `new`: alloc and init, then the aux state.
id delegate_new(id cls, SEL) {
    id obj = objc::send<id>(objc::send<id>(cls, "alloc"), "init");
    if (obj) objc::ivar_set<AuxState*>(obj, "auxState", new AuxState);
    return obj;
}

void dealloc(id self, SEL s) {
    delete objc::ivar_get<AuxState*>(self, "auxState");
    objc::ivar_set<AuxState*>(self, "auxState", nullptr);
    objc::send_super<void>(self, g_delegate_class, s);
}

void did_finish_launching(id, SEL, id) {
    trace("Triggered `applicationDidFinishLaunching`");
    AppState::launched();
    trace("Completed `applicationDidFinishLaunching`");
}

void application_will_terminate(id, SEL, id) {
    trace("Triggered `applicationWillTerminate`");
    AppState::exit();
    trace("Completed `applicationWillTerminate`");
}

void application_open_urls(id, SEL, id, const macos::NSArray<macos::NSURL>* urls) {
    trace("Trigger `application:openURLs:`");
    std::vector<event::Url> parsed;
    const macos::NSUInteger count = urls ? urls->count() : 0;
    for (macos::NSUInteger i = 0; i < count; ++i) {
        const macos::NSURL* url = macos::trapped([&] { return &urls->objectAtIndex(i); });
        if (!url->absoluteString) continue;
        if (auto u = event::Url::parse(*url->absoluteString)) parsed.push_back(std::move(*u));
    }
    trace("Get `application:openURLs:` URLs: " + url_list(parsed));
    deliver(event::InternalEvent(event::Opened{std::move(parsed)}));
    trace("Completed `application:openURLs:`");
}

BOOL application_will_continue_user_activity_with_type(id, SEL, id, const macos::NSString* type) {
    trace("Trigger `application:willContinueUserActivityWithType:`");
    const bool answer = type && type->UTF8String() == macos::NSUserActivityTypeBrowsingWeb;
    trace("Completed `application:willContinueUserActivityWithType:`");
    return answer;
}

BOOL application_continue_user_activity(id, SEL, id, const macos::NSUserActivity* activity, id) {
    trace("Trigger `application:continueUserActivity:restorationHandler:`");
    const macos::NSString* type = activity ? activity->activityType.get() : nullptr;
    if (!type || !macos::trapped([&] { return type->isEqualToString(macos::NSUserActivityTypeBrowsingWeb); }))
        return objc::NO;
    if (!activity->webpageURL || !activity->webpageURL->absoluteString) {
        support::log::error(kTarget,
                            "`application:continueUserActivity:restorationHandler:`: restore webbrowsing activity but "
                            "url is empty");
        return objc::NO;
    }
    std::string error;
    auto url = event::Url::parse(*activity->webpageURL->absoluteString, &error);
    if (!url) {
        support::log::error(kTarget,
                            "`application:continueUserActivity:restorationHandler:`: failed to parse url " + error);
        return objc::NO;
    }
    deliver(event::InternalEvent(event::Opened{{std::move(*url)}}));
    trace("Completed `application:continueUserActivity:restorationHandler:`");
    return objc::YES;
}

BOOL application_should_handle_reopen(id, SEL, id, BOOL has_visible_windows) {
    trace("Triggered `applicationShouldHandleReopen`");
    deliver(event::InternalEvent(event::Reopen{has_visible_windows}));
    trace("Completed `applicationShouldHandleReopen`");
    return has_visible_windows;
}

BOOL application_supports_secure_restorable_state(id, SEL, id) {
    trace("Triggered `applicationSupportsSecureRestorableState`");
    trace("Completed `applicationSupportsSecureRestorableState`");
    return objc::YES;
}

void declare_class() {
    using namespace objc;
    Class* cls = objc_allocateClassPair(objc_getClass("NSResponder"), "KeshAppDelegateParent");
    if (!cls) support::fatal("the class name KeshAppDelegateParent is already taken");
    bool added = class_addMethod(object_getClass(cls), sel("new"), imp(&delegate_new), "@@:");
    added &= class_addMethod(cls, sel("dealloc"), imp(&dealloc), "v@:");
    added &= class_addMethod(cls, sel("applicationDidFinishLaunching:"), imp(&did_finish_launching), "v@:@");
    added &= class_addMethod(cls, sel("applicationWillTerminate:"), imp(&application_will_terminate), "v@:@");
    added &= class_addMethod(cls, sel("application:openURLs:"), imp(&application_open_urls), "v@:@@");
    added &= class_addMethod(cls, sel("application:willContinueUserActivityWithType:"),
                             imp(&application_will_continue_user_activity_with_type), "c@:@@");
    added &= class_addMethod(cls, sel("application:continueUserActivity:restorationHandler:"),
                             imp(&application_continue_user_activity), "c@:@@@?");
    added &= class_addMethod(cls, sel("applicationShouldHandleReopen:hasVisibleWindows:"),
                             imp(&application_should_handle_reopen), "c@:@c");
    added &= class_addMethod(cls, sel("applicationSupportsSecureRestorableState:"),
                             imp(&application_supports_secure_restorable_state), "c@:@");
    added &= class_addIvar(cls, "auxState", sizeof(AuxState*), alignof(AuxState*), "^v");
    if (!added) support::fatal("KeshAppDelegateParent: a method or the ivar auxState cannot be added");
    objc_registerClassPair(cls);
    g_delegate_class = cls;
}

}  // namespace

objc::Class* app_delegate_class() {
    static std::once_flag once;
    std::call_once(once, declare_class);
    return g_delegate_class;
}

objc::Strong<objc::Object> new_app_delegate() {
    return objc::Strong<objc::Object>::adopt(objc::send<id>(app_delegate_class(), "new"));
}

AuxState* aux_state(objc::id delegate) { return objc::ivar_get<AuxState*>(delegate, "auxState"); }

AuxStateUse::AuxStateUse(objc::id delegate) : aux_(delegate ? aux_state(delegate) : nullptr) {
    if (!aux_) support::fatal("the application delegate has no aux state");
    if (aux_->in_use.exchange(true)) support::fatal("the application delegate's aux state is already in use");
}

AuxStateUse::~AuxStateUse() { aux_->in_use.store(false); }

}  // namespace kesh::platform_impl::platform
