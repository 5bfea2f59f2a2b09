#pragma once
// WebKit tuning: one web process pool, created and warmed once, shared by every page web view
// of the shell; each such web view runs without App Nap and DOM-timer throttling, is neither
// suspended nor throttled while inactive (macOS 14 and later), and names its web content
// process. Private WebKit settings are reached through wrappers ending in `Safe` (categories on
// WKPreferences, WKProcessPool and WKWebViewConfiguration): a wrapper whose private method the
// object lacks logs one line and does nothing, or answers NO, 0, 0.0 or nil.

#include <string_view>

#include "platform/macos/objc/objc_runtime.h"

extern "C" {
// Creates and warms the shared pool and installs the replacement web-view initializer, once per
// process; a later call does nothing.
void swizzle_wkwebview_initializer();
}

namespace native {

// The class the shell gives the web views of its pages; only web views of exactly this class
// are tuned.
inline constexpr std::string_view kShellPageWebViewClass = "PelloryWebView";

inline constexpr std::string_view kCoreProcessDisplayName = "Vellorane Web UI (Core)";
inline constexpr std::string_view kWindowProcessDisplayName = "Vellorane Web UI (Window)";

// The shared WKProcessPool, or nullptr before swizzle_wkwebview_initializer ran. Nothing in the
// host asks for it here: the replacement initializer sets it into the configuration of each page
// web view it tunes, and the web engine that backs the web views reads the pool from that
// configuration (one web context per pool). Tests ask it which pool the web views got.
objc::id shared_process_pool();

// Adds the `Safe` wrappers to the three WebKit classes (once per process; any thread).
void load_webkit_private_safe_categories();

}  // namespace native
