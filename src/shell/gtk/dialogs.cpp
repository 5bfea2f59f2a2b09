#include "shell/gtk/dialogs.h"

#include <webkit2/webkit2.h>

#include "shell/gtk/web_context.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

// The warning for one answered request: which dialog, and what the page was answered.
void answered(WebKitWebView* view, const char* dialog, const char* answer, support::log::Fields more = {}) {
    const char* uri = webkit_web_view_get_uri(view);
    support::log::Fields fields{
        {"label", owner_label(view)}, {"url", uri ? uri : ""}, {"dialog", dialog}, {"answer", answer}};
    for (auto& field : more) fields.push_back(std::move(field));
    support::log::warn(kTarget, "Answering a dialog that no view shows", std::move(fields));
}

gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
    answered(view, "print", "refused");
    return TRUE;
}

// A prompt's text is left unset, which the page's prompt returns as null.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            answered(view, "alert", "returned");
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            answered(view, "confirm", "false");
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            answered(view, "prompt", "null");
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            answered(view, "beforeunload", "leave");
            break;
    }
    return TRUE;
}

gboolean on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    answered(view, "file-chooser", "cancelled");
    return TRUE;
}

gboolean on_colour_chooser(WebKitWebView* view, WebKitColorChooserRequest* request, gpointer) {
    webkit_color_chooser_request_cancel(request);
    answered(view, "colour-chooser", "cancelled");
    return TRUE;
}

// The engine asks for credentials for the view's own loads, its main resource and those of its
// frames, and for what its documents fetch from their own origins.
gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer) {
    const char* host = webkit_authentication_request_get_host(request);
    const unsigned port = webkit_authentication_request_get_port(request);
    webkit_authentication_request_cancel(request);
    answered(view, "authentication", "cancelled", {{"host", host ? host : ""}, {"port", port}});
    return TRUE;
}

// Geolocation, notifications, media devices, pointer lock, the clipboard, storage access and the
// like: the kind of request is the type the engine gives it.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    answered(view, "permission", "denied", {{"request", G_OBJECT_TYPE_NAME(request)}});
    return TRUE;
}

// A select's list, opened from the keyboard.
gboolean on_option_menu(WebKitWebView* view, WebKitOptionMenu* menu, GdkEvent*, GdkRectangle*, gpointer) {
    webkit_option_menu_close(menu);
    answered(view, "option-menu", "closed");
    return TRUE;
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    answered(view, "context-menu", "not-shown");
    return TRUE;
}

}  // namespace

void answer_dialogs(WebKitWebView* view) {
    g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);
    g_signal_connect(view, "run-color-chooser", G_CALLBACK(on_colour_chooser), nullptr);
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "show-option-menu", G_CALLBACK(on_option_menu), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace shell::web_engine
