#include "shell/gtk/own_address.h"

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/gtk/web_context.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

struct OwnAddress {
    std::string label;
    std::string address;  // as the engine writes it
};

// The address as the engine writes it (what a page reads back as its location), e.g. with a
// space in its query written as "%20".
std::string engine_address(const std::string& address) {
    WebKitURIRequest* request = webkit_uri_request_new(address.c_str());
    const char* written = webkit_uri_request_get_uri(request);
    std::string out = written ? written : address;
    g_object_unref(request);
    return out;
}

// The query of an address: what lies between its "?" and its fragment; empty without one.
std::string_view query_of(std::string_view address) {
    address = address.substr(0, address.find('#'));
    const size_t mark = address.find('?');
    return mark == std::string_view::npos ? std::string_view() : address.substr(mark + 1);
}

// Whether a document at the address would run with another start-up query than the view's own.
bool other_query(const OwnAddress& own, std::string_view address) {
    return is_local_address(address) && query_of(address) != query_of(own.address);
}

void warn(const OwnAddress& own, const char* uri) {
    support::log::warn(kTarget, "The application's page runs with its view's own start-up query only",
                       {{"label", own.label}, {"url", uri}});
}

// The view loads its own address once the engine is done telling of the change, unless by then it
// is on its way there already, still loading the document there, or closed (out of its window).
void load_own_address(WebKitWebView* view, const OwnAddress& own) {
    struct Load {
        WebKitWebView* view;
        std::string address;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            const auto* load = static_cast<const Load*>(data);
            if (!gtk_widget_get_parent(GTK_WIDGET(load->view))) return G_SOURCE_REMOVE;
            const char* uri = webkit_web_view_get_uri(load->view);
            if (!uri || load->address != uri || !webkit_web_view_is_loading(load->view))
                webkit_web_view_load_uri(load->view, load->address.c_str());
            return G_SOURCE_REMOVE;
        },
        new Load{WEBKIT_WEB_VIEW(g_object_ref(view)), own.address},
        [](gpointer data) {
            auto* load = static_cast<Load*>(data);
            g_object_unref(load->view);
            delete load;
        });
}

// The engine asks before each navigation of a frame of the view, before anything is requested
// for it (and again before a redirect is followed): one to the application's origins at another
// start-up query is refused, so no document at that query gets a byte, and the view stays on the
// document it shows. The engine does not say which frame is to navigate, so a frame of the
// application's origins in a page runs with the view's own query too, as the application's own
// frames do; a refused frame stays empty.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    const auto* own = static_cast<const OwnAddress*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !other_query(*own, uri)) return FALSE;
    warn(*own, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The address of the view's main frame changed. Every load was decided on above; what is left
// is a document that changed its own address in place (the history's push and replace), which
// is loaded again at the view's own address, since its scripts may read the query again.
// (A document refused above stays at the address it had.)
void on_address_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    const auto* own = static_cast<const OwnAddress*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !other_query(*own, uri)) return;
    warn(*own, uri);
    load_own_address(view, *own);
}

}  // namespace

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address) {
    auto destroy = [](gpointer data, GClosure*) { delete static_cast<OwnAddress*>(data); };
    const std::string written = engine_address(own_address);
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new OwnAddress{label, written}, destroy,
                          GConnectFlags(0));
    g_signal_connect_data(view, "notify::uri", G_CALLBACK(on_address_changed), new OwnAddress{label, written}, destroy,
                          GConnectFlags(0));
}

}  // namespace shell::web_engine
