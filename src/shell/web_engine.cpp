#include "shell/web_engine.h"

#include <sys/random.h>
#include <webkit2/webkit2.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

#include "shell/app_core.h"
#include "shell/gtk_thread.h"
#include "shell/page_line.h"
#include "shell/page_scripts.h"
#include "shell/web_context.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";
// The one script message handler through which a page's bridge reaches the host.
constexpr const char* kHandlerName = "pellory";

// Scripts for a page that it has not run yet, in bytes, beyond the oldest one (which may be of
// any size): past this, further lines for the page are refused. A page that does not take what
// the host sends (busy in a script of its own, or its web process hung) holds at most this much.
constexpr size_t kMaxUnrunScriptBytes = 64 * 1024 * 1024;

// The scripts handed to the engine for one page that have not run yet, oldest first.
class Unrun {
public:
    // Counts a script in; false, counting nothing, when it would pass the bound.
    bool add(size_t bytes) {
        std::lock_guard lock(mutex_);
        const size_t behind_oldest = sizes_.empty() ? 0 : total_ - sizes_.front();
        if (!sizes_.empty() && bytes > kMaxUnrunScriptBytes - std::min(kMaxUnrunScriptBytes, behind_oldest))
            return false;
        sizes_.push_back(bytes);
        total_ += bytes;
        return true;
    }
    // A script has run (or will not): scripts run in the order they were handed over.
    void ran(size_t bytes) {
        std::lock_guard lock(mutex_);
        auto it = std::find(sizes_.begin(), sizes_.end(), bytes);
        if (it == sizes_.end()) return;
        sizes_.erase(it);
        total_ -= bytes;
    }
    size_t bytes() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<size_t> sizes_;
    size_t total_ = 0;
};

// One web view with its offscreen window. After start, touched on the GTK thread only (but for
// the counts of scripts that have not run yet).
struct View {
    std::string label;
    std::string key;  // carried by every message of this view's own bridge
    WindowAttributes window;
    std::vector<std::string> scripts;
    std::vector<std::string> schemes;
    std::weak_ptr<AppCore> app;
    PageEndpoint::OnLine on_line;
    GtkWidget* toplevel = nullptr;
    WebKitWebView* webview = nullptr;
    Unrun unrun;
    std::atomic<uint64_t> refused{0};  // lines refused since the page last took one
};

// A script handed to the engine for a page, counted until it has run (or failed to).
struct Evaluation {
    std::shared_ptr<View> view;
    size_t bytes;
};

void on_evaluated(GObject* webview, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Evaluation> done(static_cast<Evaluation*>(data));
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(webview), result, nullptr))
        g_object_unref(value);
    done->view->unrun.ran(done->bytes);
}

std::string random_key() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key += kHex[b >> 4];
        key += kHex[b & 15];
    }
    return key;
}

bool same_text(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// "scheme://authority" of an address; empty when it has none.
std::string origin_of(const char* uri) {
    if (!uri) return "";
    std::string text(uri);
    size_t scheme_end = text.find("://");
    if (scheme_end == std::string::npos) return "";
    size_t end = text.find_first_of("/?#", scheme_end + 3);
    return text.substr(0, end);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto view = static_cast<std::weak_ptr<View>*>(data)->lock();
    if (!view || !view->webview) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) {
        support::log::warn(kTarget, "Ignoring a page message that is not text", {{"label", view->label}});
        return;
    }
    char* text = jsc_value_to_string(value);
    auto parsed = parse_bounded(text);
    g_free(text);
    if (!parsed || !parsed->is_object()) {
        support::log::warn(kTarget, "Ignoring a page message that is not a JSON object", {{"label", view->label}});
        return;
    }
    // Only the bridge of the main frame knows the key: a frame inside the page that posts on its
    // own gets nothing through.
    auto& line = *parsed;
    auto key = line.find("key");
    if (key == line.end() || !key->is_string() || !same_text(key->get_ref<const std::string&>(), view->key)) {
        support::log::warn(kTarget, "Ignoring a page message that did not come from the page's bridge",
                           {{"label", view->label}});
        return;
    }
    line.erase("key");
    // The page's origin is the one the web view shows, whatever the message says.
    line["origin"] = origin_of(webkit_web_view_get_uri(view->webview));
    view->on_line(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int status_of(WebKitWebView* webview) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(webview);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(webview);
    support::log::debug(
        kTarget, "Page loaded",
        {{"label", static_cast<const View*>(data)->label}, {"url", uri ? uri : ""}, {"status", status_of(webview)}});
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    support::log::warn(kTarget, "Page failed to load",
                       {{"label", static_cast<const View*>(data)->label},
                        {"url", uri ? uri : ""},
                        {"err", error ? error->message : ""}});
    return FALSE;
}

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    support::log::error(kTarget, "The page's web process ended",
                        {{"label", static_cast<const View*>(data)->label}, {"reason", static_cast<int>(reason)}});
}

void apply_geometry(View& view, const ViewGeometry& geometry) {
    // GTK has no window of zero size; the smallest it makes is one pixel.
    int width = std::max(1, static_cast<int>(std::lround(geometry.width)));
    int height = std::max(1, static_cast<int>(std::lround(geometry.height)));
    gtk_widget_set_size_request(GTK_WIDGET(view.webview), width, height);
    gtk_window_resize(GTK_WINDOW(view.toplevel), width, height);
    if (geometry.visible) {
        gtk_widget_show_all(view.toplevel);
    } else {
        gtk_widget_hide(view.toplevel);
    }
}

void create_view(const std::shared_ptr<View>& view, const std::string& url) {
    for (const auto& scheme : view->schemes) serve_scheme(scheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (const auto& source : view->scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    g_signal_connect_data(
        content, (std::string("script-message-received::") + kHandlerName).c_str(), G_CALLBACK(on_message),
        new std::weak_ptr<View>(view), [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<View>*>(data); },
        GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler(content, kHandlerName);

    view->webview = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_context(), "user-content-manager", content, nullptr));
    g_object_unref(content);
    set_owner(view->webview, ViewOwner{view->app, view->label});
    if (view->window.devtools)
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view->webview), TRUE);
    if (view->window.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view->webview, &clear);
    }
    View* raw = view.get();  // the signals go with the web view, which the view outlives
    g_signal_connect(view->webview, "load-changed", G_CALLBACK(on_load_changed), raw);
    g_signal_connect(view->webview, "load-failed", G_CALLBACK(on_load_failed), raw);
    g_signal_connect(view->webview, "web-process-terminated", G_CALLBACK(on_process_ended), raw);

    view->toplevel = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(view->toplevel), GTK_WIDGET(view->webview));
    gtk_widget_show(GTK_WIDGET(view->webview));
    apply_geometry(*view, ViewGeometry{view->window.visible, view->window.inner_width, view->window.inner_height});
    webkit_web_view_load_uri(view->webview, url.c_str());
}

void destroy_view(View& view) {
    if (!view.toplevel) return;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view.webview);
    webkit_user_content_manager_unregister_script_message_handler(content, kHandlerName);
    gtk_widget_destroy(view.toplevel);
    view.toplevel = nullptr;
    view.webview = nullptr;
}

std::string dispatch_call(const nlohmann::json& line) {
    return "(function (b) { if (b) b.dispatch(" + line.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
           "); })(window.__PELLORY_INTERNALS__);";
}

class EnginePage final : public PageEndpoint {
public:
    explicit EnginePage(std::shared_ptr<View> view) : view_(std::move(view)) {}
    ~EnginePage() override { close(); }

    void start(const std::string& url, OnLine on_line) override {
        view_->on_line = std::move(on_line);
        post_to_gtk([view = view_, url] { create_view(view, url); });
    }

    bool send(const nlohmann::json& line) override {
        if (closed_) return false;
        std::string script = dispatch_call(line);
        const size_t bytes = script.size();
        if (!view_->unrun.add(bytes)) {
            if (view_->refused++ == 0)
                support::log::error(kTarget, "The page does not take what the host sends; lines for it are refused",
                                    {{"label", view_->label}, {"waiting_bytes", view_->unrun.bytes()}});
            return false;
        }
        if (uint64_t refused = view_->refused.exchange(0); refused > 0)
            support::log::warn(kTarget, "The page takes lines again", {{"label", view_->label}, {"refused", refused}});
        post_to_gtk([view = view_, script = std::move(script), bytes] {
            if (!view->webview) {
                view->unrun.ran(bytes);
                return;
            }
            webkit_web_view_evaluate_javascript(view->webview, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, on_evaluated, new Evaluation{view, bytes});
        });
        return true;
    }

    // The script wants the line's characters outside ASCII escaped: the text is read back.
    bool send_text(std::string line) override {
        auto value = nlohmann::json::parse(line, nullptr, false);
        return !value.is_discarded() && send(value);
    }

    void close() override {
        if (closed_.exchange(true)) return;
        post_to_gtk([view = view_] { destroy_view(*view); });
    }

    void follow(const ViewGeometry& geometry) override {
        if (closed_ || last_ == geometry) return;
        last_ = geometry;
        post_to_gtk([view = view_, geometry] {
            if (view->webview) apply_geometry(*view, geometry);
        });
    }

private:
    std::shared_ptr<View> view_;
    std::atomic<bool> closed_{false};
    std::optional<ViewGeometry> last_;  // main thread
};

class EngineHost final : public PageHost {
public:
    std::unique_ptr<PageEndpoint> open(const std::shared_ptr<AppCore>& app, const WindowAttributes& window) override {
        auto view = std::make_shared<View>();
        view->label = window.label;
        view->key = random_key();
        view->window = window;
        view->scripts = injected_scripts(bridge_script(window.label, view->key), app->plugins(), app->page_scripts);
        for (const auto& [scheme, handler] : app->schemes) view->schemes.push_back(scheme);
        view->app = app;
        return std::make_unique<EnginePage>(std::move(view));
    }
};

}  // namespace

std::shared_ptr<PageHost> page_host() { return std::make_shared<EngineHost>(); }

}  // namespace shell::web_engine
