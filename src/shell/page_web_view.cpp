#include "shell/page_web_view.h"

#include <mutex>

#include "support/fatal.h"

namespace shell {

objc::Class* page_web_view_class() {
    static objc::Class* cls = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        cls = objc::objc_allocateClassPair(macos::WKWebView::class_object(), "PelloryWebView");
        if (!cls) support::fatal("the class name PelloryWebView is already taken");
        objc::objc_registerClassPair(cls);
    });
    return cls;
}

objc::Strong<macos::WKWebView> make_page_web_view(macos::NSView* content_view) {
    auto configuration = macos::WKWebViewConfiguration::make();
    macos::NSRect frame = content_view ? content_view->bounds() : macos::NSRect{};
    auto web_view = macos::WKWebView::alloc_init(page_web_view_class(), frame, configuration.get());
    if (content_view) content_view->addSubview(web_view.get());
    return web_view;
}

}  // namespace shell
