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
// The path of the application's page, which every window loads.
constexpr std::string_view kPagePath = "/index.html";

struct OwnAddress {
    std::string label;
    std::string address;
};

std::string_view without_fragment(std::string_view address) { return address.substr(0, address.find('#')); }

// Whether the address is the application's page: of one of its origins, at the page's path.
bool is_application_page(std::string_view address) {
    const std::string origin = origin_of_address(address);
    if (origin.empty()) return false;
    const std::vector<std::string> origins = local_origins();
    if (std::find(origins.begin(), origins.end(), origin) == origins.end()) return false;
    std::string_view path = address.substr(origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    return path == kPagePath;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    const auto* own = static_cast<const OwnAddress*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !is_application_page(uri) || without_fragment(uri) == without_fragment(own->address)) return FALSE;
    webkit_policy_decision_ignore(decision);
    support::log::warn(kTarget, "The application's page loads at its view's own address only",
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
