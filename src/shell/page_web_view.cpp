#include "shell/page_web_view.h"

#include <mutex>

#include "support/fatal.h"

namespace shell {

namespace {

constexpr const char* kAcceptFirstMouse = "acceptFirstMouse";

objc::BOOL accepts_first_mouse(objc::id self, objc::SEL, objc::id) {
    return objc::ivar_get<objc::BOOL>(self, kAcceptFirstMouse);
}

}  // namespace

objc::Class* page_web_view_class() {
    static objc::Class* cls = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        cls = objc::objc_allocateClassPair(macos::WKWebView::class_object(), "PelloryWebView");
        if (!cls) support::fatal("the class name PelloryWebView is already taken");
        objc::class_addIvar(cls, kAcceptFirstMouse, sizeof(objc::BOOL), alignof(objc::BOOL), "c");
        objc::class_addMethod(cls, objc::sel("acceptsFirstMouse:"), objc::imp(&accepts_first_mouse), "c@:@");
        objc::objc_registerClassPair(cls);
    });
    return cls;
}

objc::Strong<macos::WKWebView> make_page_web_view(macos::NSView* content_view, bool accept_first_mouse) {
    auto configuration = macos::WKWebViewConfiguration::make();
    macos::NSRect frame = content_view ? content_view->bounds() : macos::NSRect{};
    auto web_view = macos::WKWebView::alloc_init(page_web_view_class(), frame, configuration.get());
    objc::ivar_set<objc::BOOL>(web_view.get(), kAcceptFirstMouse, accept_first_mouse ? objc::YES : objc::NO);
    if (content_view) content_view->addSubview(web_view.get());
    return web_view;
}

}  // namespace shell
