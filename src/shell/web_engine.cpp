#include "shell/web_engine.h"

#include <sys/random.h>
#include <webkit2/webkit2.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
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

// One web view with its offscreen window. After start, touched on the GTK thread only.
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
    bool focused = false;  // whether its window is key
};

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

// The view takes the keyboard or gives it up, as a web view does in a window that becomes or
// stops being key: its toplevel is told of the focus change, so the page's document has focus.
// A toplevel takes the focus only while it is shown; apply_geometry tells it again when it shows.
void send_focus(View& view, bool focused) {
    GdkWindow* window = gtk_widget_get_window(view.toplevel);
    if (!window || !gtk_widget_get_visible(view.toplevel)) return;
    if (focused) gtk_widget_grab_focus(GTK_WIDGET(view.webview));
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(window));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = focused ? TRUE : FALSE;
    gtk_widget_send_focus_change(view.toplevel, event);
    gdk_event_free(event);
}

void apply_focus(View& view, bool focused) {
    if (!view.toplevel) return;
    view.focused = focused;
    send_focus(view, focused);
}

void apply_geometry(View& view, const ViewGeometry& geometry) {
    // GTK has no window of zero size; the smallest it makes is one pixel.
    int width = std::max(1, static_cast<int>(std::lround(geometry.width)));
    int height = std::max(1, static_cast<int>(std::lround(geometry.height)));
    gtk_widget_set_size_request(GTK_WIDGET(view.webview), width, height);
    gtk_window_resize(GTK_WINDOW(view.toplevel), width, height);
    if (geometry.visible) {
        const bool was_shown = gtk_widget_get_visible(view.toplevel);
        gtk_widget_show_all(view.toplevel);
        if (!was_shown && view.focused) send_focus(view, true);
    } else {
        gtk_widget_hide(view.toplevel);
    }
}

// The engine's key for a named key of the windowing layer; GDK_KEY_VoidSymbol when it has none.
guint named_keyval(const std::string& name) {
    static const std::map<std::string, guint, std::less<>> kKeys = {
        {"Enter", GDK_KEY_Return},        {"Tab", GDK_KEY_Tab},
        {"Space", GDK_KEY_space},         {"Escape", GDK_KEY_Escape},
        {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
        {"ArrowUp", GDK_KEY_Up},          {"ArrowDown", GDK_KEY_Down},
        {"ArrowLeft", GDK_KEY_Left},      {"ArrowRight", GDK_KEY_Right},
        {"Home", GDK_KEY_Home},           {"End", GDK_KEY_End},
        {"PageUp", GDK_KEY_Page_Up},      {"PageDown", GDK_KEY_Page_Down},
        {"Insert", GDK_KEY_Insert},       {"Shift", GDK_KEY_Shift_L},
        {"Control", GDK_KEY_Control_L},   {"Alt", GDK_KEY_Alt_L},
        {"Super", GDK_KEY_Meta_L},        {"CapsLock", GDK_KEY_Caps_Lock},
    };
    if (auto it = kKeys.find(name); it != kKeys.end()) return it->second;
    if (name.size() >= 2 && name[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < name.size() && n <= 24; ++i) {
            if (name[i] < '0' || name[i] > '9') return GDK_KEY_VoidSymbol;
            n = n * 10 + (name[i] - '0');
        }
        if (n >= 1 && n <= 24) return GDK_KEY_F1 + static_cast<guint>(n - 1);
    }
    return GDK_KEY_VoidSymbol;
}

guint keyval_of(const PageKey& key) {
    if (key.character.empty()) return named_keyval(key.named);
    gunichar c = g_utf8_get_char_validated(key.character.c_str(), static_cast<gssize>(key.character.size()));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return GDK_KEY_VoidSymbol;
    return gdk_unicode_to_keyval(c);
}

// The key goes to the focused web view of the toplevel, as the window system would hand it.
void apply_key(View& view, const PageKey& key) {
    if (!view.toplevel) return;
    const guint keyval = keyval_of(key);
    if (keyval == GDK_KEY_VoidSymbol) return;
    gtk_widget_realize(view.toplevel);
    GdkWindow* window = gtk_widget_get_window(view.toplevel);
    if (!window) return;
    GdkEvent* event = gdk_event_new(key.pressed ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    guint state = 0;
    if (key.shift) state |= GDK_SHIFT_MASK;
    if (key.control) state |= GDK_CONTROL_MASK;
    if (key.alt) state |= GDK_MOD1_MASK;
    if (key.meta) state |= GDK_META_MASK;
    event->key.state = state;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* entries = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &entries, &count) && count > 0)
        event->key.hardware_keycode = static_cast<guint16>(entries[0].keycode);
    g_free(entries);
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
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
    // No mnemonics: otherwise the window asks the pointer device of the display for the modifiers
    // held whenever it takes the focus, which an offscreen window cannot answer.
    gtk_window_set_mnemonic_modifier(GTK_WINDOW(view->toplevel), static_cast<GdkModifierType>(0));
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
        post_to_gtk([view = view_, script = dispatch_call(line)] {
            if (!view->webview) return;
            webkit_web_view_evaluate_javascript(view->webview, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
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

    void focus(bool focused) override {
        if (closed_) return;
        post_to_gtk([view = view_, focused] {
            if (view->webview) apply_focus(*view, focused);
        });
    }

    void key(const PageKey& key) override {
        if (closed_) return;
        post_to_gtk([view = view_, key] {
            if (view->webview) apply_key(*view, key);
        });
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
