#pragma once
// The web view of every page: a WebKit web view of the shell's own class "PelloryWebView",
// built into the content view of its window through WebKit's initWithFrame:configuration:,
// taking the click that activates its window when the window was made to.

#include "platform/macos/webkit/webkit.h"

namespace shell {

// The shell's web-view class for pages, declared once.
objc::Class* page_web_view_class();

// A page web view filling the view, with a configuration of its own; it answers
// acceptsFirstMouse: with `accept_first_mouse`. Main thread.
objc::Strong<macos::WKWebView> make_page_web_view(macos::NSView* content_view, bool accept_first_mouse);

}  // namespace shell
