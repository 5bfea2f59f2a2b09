#include "shell/gtk/web_engine.h"

#include <webkit2/webkit2.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/app_core.h"
#include "shell/gtk/devtools_console.h"
#include "shell/gtk/dialogs.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/gtk_thread.h"
#include "shell/gtk/main_view_origin.h"
#include "shell/gtk/own_address.h"
#include "shell/gtk/scaled_displays.h"
#include "shell/gtk/web_context.h"
#include "shell/page_scripts.h"
#include "shell/web_process/page_bridge_protocol.h"
#include "support/descriptor_limit.h"
#include "support/log.h"
#include "support/queued_cost.h"
#include "support/utf8.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

// Lines for a page that it has not taken yet, by what they cost (support/queued_cost.h), beyond
// the oldest one (which may be of any size): past this, further lines the host sends of its own
// accord are refused. A page that does not take what the host sends (busy in a script of its own,
// or its web process hung) holds at most this much of them. Answers to the page's own calls are
// counted but never refused: the page waits for each.
constexpr size_t kMaxUntakenCost = 64 * 1024 * 1024;

// The host asks to hear that the page has taken a line only now and then: once this much, or this
// many lines, went without asking. The page's web process takes lines in the order they were
// sent, so hearing of one means all before it were taken; a line of any size past this much is
// asked about at once.
constexpr size_t kAskEveryCost = 1024 * 1024;
constexpr size_t kAskEveryLines = 64;

// The lines handed to the engine for one page that it has not been heard to take yet, oldest
// first.
class Untaken {
public:
    struct Ticket {
        uint64_t number;
        bool ask;  // whether to hear when the page has taken it
    };
    // Counts a line in; nullopt, counting nothing, when it would pass the bound and may be refused.
    std::optional<Ticket> add(size_t cost, bool refusable) {
        std::lock_guard lock(mutex_);
        const size_t behind_oldest = lines_.empty() ? 0 : total_ - lines_.front().second;
        if (refusable && !lines_.empty() && cost > kMaxUntakenCost - std::min(kMaxUntakenCost, behind_oldest))
            return std::nullopt;
        const uint64_t number = next_++;
        lines_.emplace_back(number, cost);
        total_ += cost;
        unasked_cost_ += cost;
        const bool ask = unasked_cost_ >= kAskEveryCost || ++unasked_lines_ >= kAskEveryLines;
        if (ask) unasked_cost_ = unasked_lines_ = 0;
        return Ticket{number, ask};
    }
    // The page has taken the line with this number (or will not), and every line before it.
    void taken_through(uint64_t number) {
        std::lock_guard lock(mutex_);
        while (!lines_.empty() && lines_.front().first <= number) {
            total_ -= lines_.front().second;
            lines_.pop_front();
        }
    }
    size_t cost() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<uint64_t, size_t>> lines_;  // number and cost
    size_t total_ = 0;
    uint64_t next_ = 1;
    size_t unasked_cost_ = 0;
    size_t unasked_lines_ = 0;
};

// One web view with its offscreen window. After start, touched on the GTK thread only (but for
// the counts of lines not taken yet).
struct View {
    std::string label;
    WindowAttributes window;
    std::vector<std::string> scripts;
    std::vector<std::string> schemes;
    std::weak_ptr<AppCore> app;
    PageEndpoint::OnLine on_line;
    objc::Strong<macos::WKProcessPool> pool;  // of the window's WebKit web view; none without one
    WebKitWebContext* context = nullptr;      // the pool's, referenced while the web view lives
    GtkWidget* toplevel = nullptr;
    WebKitWebView* webview = nullptr;
    GdkDisplay* display = nullptr;  // the connection its toplevel is on, for its window's scale
    bool focused = false;           // whether its window is key
    Untaken untaken;
    std::atomic<uint64_t> refused{0};  // lines refused since the page last took one
};

// A line handed to the engine for a page that the host asked to hear of: the message completes
// once the page's web process has handled it (its module replies to none, so it completes as
// unanswered) or has failed.
struct Delivery {
    std::shared_ptr<View> view;
    uint64_t number;
};

void on_delivered(GObject* webview, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Delivery> done(static_cast<Delivery*>(data));
    if (WebKitUserMessage* reply =
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(webview), result, nullptr))
        g_object_unref(reply);
    done->view->untaken.taken_through(done->number);
}

// The line as the message's parameter, without copying it: a string variant over the text's
// bytes and its terminating NUL, which the variant keeps until it goes.
GVariant* line_variant(std::string line) {
    auto* held = new std::string(std::move(line));
    GBytes* bytes = g_bytes_new_with_free_func(
        held->c_str(), held->size() + 1, [](gpointer data) { delete static_cast<std::string*>(data); }, held);
    GVariant* variant = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
    g_bytes_unref(bytes);
    return variant;
}

// A line from the bridge of the web view's main-frame document, through the page bridge's module
// in the web process, which gives the bridge only to documents of the application's own origins
// and names the sending document's origin. Nothing else reaches the host: page script cannot send
// such a message. The text goes on as it came, read once by the shell.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), web_process::kLineMessage) != 0) return FALSE;
    auto view = static_cast<std::weak_ptr<View>*>(data)->lock();
    if (!view || !view->webview) return TRUE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return TRUE;
    const char* origin = nullptr;
    const char* text = nullptr;
    g_variant_get(parameters, "(&s&s)", &origin, &text);
    // The origin is the engine's, whatever the line says.
    view->on_line(text, std::string_view(origin));
    return TRUE;
}

int status_of(WebKitWebView* webview) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(webview);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
    // The engine starts its processes for a load; they get the descriptor limit the host was given.
    support::give_children_the_given_limit();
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

// The page's device pixel ratio is its window's backing scale factor: the toplevel goes to the
// display connection drawn at that scale (a window that moves to a screen of another scale moves
// with it), and its size stays in points, so a CSS pixel stays a point.
void apply_geometry(View& view, const ViewGeometry& geometry) {
    GdkDisplay* display = display_for_scale(whole_scale(geometry.scale));
    // What GTK realizes meanwhile (the toplevel, the web view when shown) goes on that display.
    DefaultDisplayScope scope(display);
    bool moved = false;
    if (display && display != view.display) {
        moved = view.display != nullptr;
        gtk_window_set_screen(GTK_WINDOW(view.toplevel), gdk_display_get_default_screen(display));
        gtk_widget_realize(view.toplevel);
        view.display = display;
    }
    // GTK has no window of zero size; the smallest it makes is one pixel.
    int width = std::max(1, static_cast<int>(std::lround(geometry.width)));
    int height = std::max(1, static_cast<int>(std::lround(geometry.height)));
    gtk_widget_set_size_request(GTK_WIDGET(view.webview), width, height);
    gtk_window_resize(GTK_WINDOW(view.toplevel), width, height);
    if (geometry.visible) {
        const bool was_shown = gtk_widget_get_visible(view.toplevel);
        gtk_widget_show_all(view.toplevel);
        if ((!was_shown || moved) && view.focused) send_focus(view, true);
    } else {
        gtk_widget_hide(view.toplevel);
    }
}

// The engine's key for a named key of the windowing layer; GDK_KEY_VoidSymbol when it has none.
guint named_keyval(const std::string& name) {
    // Never destroyed: GTK's thread goes on past the end of main.
    static const auto& kKeys = *new std::map<std::string, guint, std::less<>>{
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
    view->context = WEBKIT_WEB_CONTEXT(g_object_ref(context_for(view->pool.get())));
    for (const auto& scheme : view->schemes) serve_scheme(view->context, scheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (const auto& source : view->scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    // The settings go in with the view, before it prepares to draw.
    WebKitSettings* settings = webkit_settings_new();
    if (view->window.devtools) webkit_settings_set_enable_developer_extras(settings, TRUE);
    // Going back loads a document again instead of showing the one kept: every document the view
    // shows is a new one, and gets a bridge of its own.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // An offscreen window shows nothing on a screen: the page is drawn without the GPU, which
    // spares the engine setting up GL before the view can load anything.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    view->webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", view->context,
                                                 "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_signal_connect_data(
        view->webview, "user-message-received", G_CALLBACK(on_user_message), new std::weak_ptr<View>(view),
        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<View>*>(data); }, GConnectFlags(0));
    set_owner(view->webview, ViewOwner{view->app, view->label});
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
    // Its window's scale comes with the first geometry that the view follows, at the end of the
    // run-loop turn that made the window.
    apply_geometry(*view, ViewGeometry{view->window.visible, view->window.inner_width, view->window.inner_height});
    console_view_opened(view->label, view->webview, view->window.devtools);
    if (view->label == kMainViewLabel) keep_on_application_origins(view->webview);
    keep_own_address(view->webview, view->label, url);
    refuse_download_answers(view->webview);
    answer_dialogs(view->webview);
    webkit_web_view_load_uri(view->webview, url.c_str());
}

void destroy_view(View& view) {
    if (!view.toplevel) return;
    console_view_closed(view.label, view.webview);
    gtk_widget_destroy(view.toplevel);
    view.toplevel = nullptr;
    view.webview = nullptr;
    g_object_unref(view.context);
    view.context = nullptr;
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
        return send_text(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    bool send_text(std::string line) override { return send_line(std::move(line), true); }
    bool send_answer(std::string line) override { return send_line(std::move(line), false); }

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
    // The line's text goes to the page's web process as it is, where the page bridge's module hands
    // it to the bridge of the main frame's document when that document is of the application's
    // origins (and to nothing else). refusable: whether the bound on lines not taken yet may
    // refuse it.
    bool send_line(std::string line, bool refusable) {
        if (closed_) return false;
        // A message's text is UTF-8 without NULs: what the shell writes is; anything else is refused.
        if (!support::utf8::is_valid(line) || line.find('\0') != std::string::npos) {
            support::log::error(kTarget, "Refusing a line for the page that is not UTF-8 text",
                                {{"label", view_->label}, {"length", line.size()}});
            return false;
        }
        const auto ticket = view_->untaken.add(support::queued_cost(line), refusable);
        if (!ticket) {
            if (view_->refused++ == 0)
                support::log::error(kTarget, "The page does not take what the host sends; lines for it are refused",
                                    {{"label", view_->label}, {"waiting_cost", view_->untaken.cost()}});
            return false;
        }
        if (uint64_t refused = view_->refused.exchange(0); refused > 0)
            support::log::warn(kTarget, "The page takes lines again", {{"label", view_->label}, {"refused", refused}});
        post_to_gtk([view = view_, line = std::move(line), ticket = *ticket]() mutable {
            if (!view->webview) {
                view->untaken.taken_through(ticket.number);
                return;
            }
            WebKitUserMessage* message =
                webkit_user_message_new(web_process::kDispatchMessage, line_variant(std::move(line)));
            if (ticket.ask) {
                webkit_web_view_send_message_to_page(view->webview, message, nullptr, on_delivered,
                                                     new Delivery{view, ticket.number});
            } else {
                webkit_web_view_send_message_to_page(view->webview, message, nullptr, nullptr, nullptr);
            }
        });
        return true;
    }

    std::shared_ptr<View> view_;
    std::atomic<bool> closed_{false};
    std::optional<ViewGeometry> last_;  // main thread
};

class EngineHost final : public PageHost {
public:
    std::unique_ptr<PageEndpoint> open(const std::shared_ptr<AppCore>& app, const WindowAttributes& window,
                                       objc::Object* web_view) override {
        auto view = std::make_shared<View>();
        if (auto* wk = objc::cast<macos::WKWebView>(web_view); wk && wk->configuration())
            view->pool = objc::Strong<macos::WKProcessPool>::retain(wk->configuration()->processPool());
        view->label = window.label;
        view->window = window;
        view->scripts = injected_scripts(bridge_script(window.label), app->plugins(), app->page_scripts);
        for (const auto& [scheme, handler] : app->schemes) {
            view->schemes.push_back(scheme);
        }
        view->app = app;
        return std::make_unique<EnginePage>(std::move(view));
    }
};

}  // namespace

std::shared_ptr<PageHost> page_host(GtkStart start) {
    register_devtools_console();
    // GTK starts on its thread now, while the rest of the application is set up: the first web
    // view need not wait for it.
    start_gtk(std::move(start));
    return std::make_shared<EngineHost>();
}

}  // namespace shell::web_engine
