#include "shell/own_address.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "shell/gtk_thread.h"
#include "shell/page_origin.h"
#include "shell/web_context.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

struct OwnAddress {
    std::string label;
    std::string address;
};

// The query of an address: what lies between its "?" and its fragment; empty without one.
std::string_view query_of(std::string_view address) {
    address = address.substr(0, address.find('#'));
    const size_t mark = address.find('?');
    return mark == std::string_view::npos ? std::string_view() : address.substr(mark + 1);
}

bool is_local(std::string_view address) {
    const std::string origin = origin_of_address(address);
    const std::vector<std::string> origins = local_origins();
    return !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
}

// Any frame of the view is about to go to an address (the engine does not say which frame).
// One of the application's origins with a query other than the view's own is refused, and the
// view loads its own address instead; the application's frames inside its page (its hidden
// background page) carry the page's own query and load as they are.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    const auto* own = static_cast<const OwnAddress*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !is_local(uri) || query_of(uri) == query_of(own->address)) return FALSE;
    webkit_policy_decision_ignore(decision);
    support::log::warn(kTarget, "The application's page runs with its view's own start-up query only",
                       {{"label", own->label}, {"url", uri}});
    g_object_ref(view);
    post_to_gtk([view, address = own->address] {
        webkit_web_view_load_uri(view, address.c_str());
        g_object_unref(view);
    });
    return TRUE;
}

}  // namespace

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address) {
    g_signal_connect_data(
        view, "decide-policy", G_CALLBACK(on_decide_policy), new OwnAddress{label, own_address},
        [](gpointer data, GClosure*) { delete static_cast<OwnAddress*>(data); }, GConnectFlags(0));
}

}  // namespace shell::web_engine
