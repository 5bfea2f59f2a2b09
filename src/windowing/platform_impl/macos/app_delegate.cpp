#include "windowing/platform_impl/macos/app_delegate.h"

#include "support/log.h"
#include "windowing/platform_impl/macos/app_state.h"

namespace kesh::platform_impl::platform {
namespace {

constexpr const char* kTarget = "kesh::platform_impl::platform::app_delegate";

void trace(const std::string& text) { support::log::trace(kTarget, text); }

void deliver(event::InternalEvent ev) { HANDLER().handle_nonuser_event(StaticEvent{std::move(ev)}); }

std::string url_list(const std::vector<event::Url>& urls) {
    std::string text = "[";
    for (size_t i = 0; i < urls.size(); ++i) text += (i ? ", " : "") + urls[i].as_str();
    return text + "]";
}

}  // namespace

std::shared_ptr<KeshAppDelegateParent> KeshAppDelegateParent::create() {
    std::shared_ptr<KeshAppDelegateParent> delegate(new KeshAppDelegateParent);
    delegate->aux_state_ = new AuxState;
    return delegate;
}

KeshAppDelegateParent::~KeshAppDelegateParent() { delete aux_state_; }

void KeshAppDelegateParent::applicationDidFinishLaunching() {
    trace("Triggered `applicationDidFinishLaunching`");
    AppState::launched();
    trace("Completed `applicationDidFinishLaunching`");
}

void KeshAppDelegateParent::applicationWillTerminate() {
    trace("Triggered `applicationWillTerminate`");
    AppState::exit();
    trace("Completed `applicationWillTerminate`");
}

void KeshAppDelegateParent::application_openURLs(const std::vector<macos::NSURL>& urls) {
    trace("Trigger `application:openURLs:`");
    std::vector<event::Url> parsed;
    for (const auto& url : urls) {
        if (!url.absoluteString) continue;
        if (auto u = event::Url::parse(*url.absoluteString)) parsed.push_back(std::move(*u));
    }
    trace("Get `application:openURLs:` URLs: " + url_list(parsed));
    deliver(event::InternalEvent(event::Opened{std::move(parsed)}));
    trace("Completed `application:openURLs:`");
}

bool KeshAppDelegateParent::application_willContinueUserActivityWithType(const std::string& type) {
    trace("Trigger `application:willContinueUserActivityWithType:`");
    bool answer = type == macos::NSUserActivityTypeBrowsingWeb;
    trace("Completed `application:willContinueUserActivityWithType:`");
    return answer;
}

bool KeshAppDelegateParent::application_continueUserActivity_restorationHandler(const macos::NSUserActivity& activity) {
    trace("Trigger `application:continueUserActivity:restorationHandler:`");
    if (activity.activityType != macos::NSUserActivityTypeBrowsingWeb) return false;
    if (!activity.webpageURL || !activity.webpageURL->absoluteString) {
        support::log::error(kTarget,
                            "`application:continueUserActivity:restorationHandler:`: restore webbrowsing activity but "
                            "url is empty");
        return false;
    }
    std::string error;
    auto url = event::Url::parse(*activity.webpageURL->absoluteString, &error);
    if (!url) {
        support::log::error(kTarget,
                            "`application:continueUserActivity:restorationHandler:`: failed to parse url " + error);
        return false;
    }
    deliver(event::InternalEvent(event::Opened{{std::move(*url)}}));
    trace("Completed `application:continueUserActivity:restorationHandler:`");
    return true;
}

bool KeshAppDelegateParent::applicationShouldHandleReopen_hasVisibleWindows(bool flag) {
    trace("Triggered `applicationShouldHandleReopen`");
    deliver(event::InternalEvent(event::Reopen{flag}));
    trace("Completed `applicationShouldHandleReopen`");
    return flag;
}

bool KeshAppDelegateParent::applicationSupportsSecureRestorableState() {
    trace("Triggered `applicationSupportsSecureRestorableState`");
    trace("Completed `applicationSupportsSecureRestorableState`");
    return true;
}

}  // namespace kesh::platform_impl::platform
