#include "shell/gtk/main_view_origin.h"

#include <webkit2/webkit2.h>

#include "shell/gtk/web_context.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

// The engine asks before each navigation of a frame of the view, before anything is requested
// for it (and again before a redirect is followed). The engine does not say which frame it is:
// no frame of the main view loads anything but the application's pages, so none is told apart.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && is_local_address(uri)) return FALSE;
    support::log::warn(kTarget, "The main view stays on the application's page; refusing to navigate it away",
                       {{"label", owner_label(view)}, {"url", uri ? uri : ""}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void keep_on_application_origins(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace shell::web_engine
