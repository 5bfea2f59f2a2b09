#include "shell/gtk/downloads.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/gtk/web_context.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";
constexpr const char* kRefused = "Refusing a download: pages save no files";

// Whether the answer asks to be saved rather than shown: its disposition's type, the text
// before any parameter, is "attachment".
bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* value = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (!value) return false;
    std::string_view type(value);
    type = type.substr(0, type.find(';'));
    const size_t first = type.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    type = type.substr(first, type.find_last_not_of(" \t") + 1 - first);
    constexpr std::string_view kAttachment = "attachment";
    return type.size() == kAttachment.size() && g_ascii_strncasecmp(type.data(), kAttachment.data(), type.size()) == 0;
}

// The engine asks once the answer to a frame's navigation has come, before it reads the body.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(answer);
    if (webkit_response_policy_decision_is_mime_type_supported(answer) && !is_attachment(response)) return FALSE;
    const char* uri = webkit_uri_response_get_uri(response);
    support::log::warn(kTarget, kRefused, {{"label", owner_label(view)}, {"url", uri ? uri : ""}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Should the cancelled download still ask where to go, it is given nowhere.
gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    support::log::warn(kTarget, kRefused,
                       {{"label", owner_label(webkit_download_get_web_view(download))}, {"url", uri ? uri : ""}});
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    webkit_download_cancel(download);
}

}  // namespace

void refuse_download_answers(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

void refuse_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace shell::web_engine
