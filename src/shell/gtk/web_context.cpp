#include "shell/gtk/web_context.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "shell/app_core.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/gtk_thread.h"
#include "shell/page_origin.h"
#include "shell/web_process/page_bridge_protocol.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";
constexpr const char* kOwnerKey = "pellory-view-owner";
// A request body larger than this is not read: nothing the host serves takes one.
constexpr gsize kMaxBody = 16 * 1024 * 1024;

const ViewOwner* owner_of(WebKitWebView* view) {
    return view ? static_cast<const ViewOwner*>(g_object_get_data(G_OBJECT(view), kOwnerKey)) : nullptr;
}

bool header_text_ok(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

SchemeRequest read_request(WebKitURISchemeRequest* request) {
    SchemeRequest out;
    out.uri = webkit_uri_scheme_request_get_uri(request);
    if (const char* method = webkit_uri_scheme_request_get_http_method(request)) out.method = method;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<Headers*>(data)->emplace_back(name, value);
            },
            &out.headers);
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        std::string bytes(64 * 1024, '\0');
        gsize total = 0;
        for (;;) {
            gsize got = 0;
            if (!g_input_stream_read_all(body, bytes.data() + total, bytes.size() - total, &got, nullptr, nullptr))
                break;
            total += got;
            if (total < bytes.size() || bytes.size() >= kMaxBody) break;
            bytes.resize(bytes.size() * 2);
        }
        bytes.resize(total);
        out.body = std::move(bytes);
        g_object_unref(body);
    }
    return out;
}

void finish(WebKitURISchemeRequest* request, const SchemeResponse& answer) {
    GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        if (name.empty() || !header_text_ok(name) || !header_text_ok(value)) {
            support::log::warn(kTarget, "Dropping a response header that is not valid", {{"name", name}});
            continue;
        }
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// One request in flight. It is finished exactly once, on the GTK thread: with the handler's
// answer, or with an error when the handler drops it unanswered.
class PendingRequest {
public:
    explicit PendingRequest(WebKitURISchemeRequest* request)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
    ~PendingRequest() {
        post_to_gtk([request = request_, answered = answered_] {
            if (!answered) {
                GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was not answered");
                webkit_uri_scheme_request_finish_error(request, error);
                g_error_free(error);
            }
            g_object_unref(request);
        });
    }
    void answer(SchemeResponse response) {
        answered_ = true;
        post_to_gtk([request = request_, response = std::move(response)] { finish(request, response); });
    }

private:
    WebKitURISchemeRequest* request_;
    bool answered_ = false;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    const ViewOwner* owner = owner_of(webkit_uri_scheme_request_get_web_view(request));
    auto app = owner ? owner->app.lock() : nullptr;
    if (!app) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no application for this web view");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto pending = std::make_shared<PendingRequest>(request);
    AppHandle(app).request_scheme(webkit_uri_scheme_request_get_scheme(request), owner->label, read_request(request),
                                  [pending](SchemeResponse response) { pending->answer(std::move(response)); });
}

// The web views that have an owner, each until it is finalized. Never destroyed: GTK's thread
// goes on past the end of main.
std::set<WebKitWebView*>& owned_views() {
    static auto* views = new std::set<WebKitWebView*>();
    return *views;
}

// Every scheme served in any context: the application's own origins.
std::set<std::string>& served_schemes() {
    static auto* served = new std::set<std::string>();
    return *served;
}

// Each web process starts the page bridge's module with the application's origins.
void on_initialize_web_process(WebKitWebContext* context, gpointer) {
    std::vector<std::string> origins = local_origins();
    std::vector<const char*> texts;
    for (const auto& origin : origins) texts.push_back(origin.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new_strv(texts.data(), static_cast<gssize>(texts.size())));
}

// A context whose web processes load the page bridge's module from the folder beside the
// executable.
WebKitWebContext* make_context() {
    WebKitWebContext* context = webkit_web_context_new();
    std::error_code error;
    const auto folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / web_process::kModuleFolder;
    if (error || !std::filesystem::is_regular_file(folder / web_process::kModuleFile, error)) {
        support::log::error(kTarget, "The page bridge's web-process module is missing; no page can reach the host",
                            {{"path", (folder / web_process::kModuleFile).string()}});
    }
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
    g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_process), nullptr);
    refuse_downloads(context);
    return context;
}

}  // namespace

WebKitWebContext* context_for(macos::WKProcessPool* pool) {
    if (!pool) {
        static WebKitWebContext* poolless = make_context();
        return poolless;
    }
    struct Entry {
        objc::WeakRef pool;
        WebKitWebContext* context;
    };
    // Never destroyed, like the contexts that outlive main on GTK's thread.
    static auto& contexts = *new std::map<const macos::WKProcessPool*, Entry>();
    // The contexts of pools that are gone go first: a new pool may have an old one's address.
    std::erase_if(contexts, [](auto& entry) {
        if (!entry.second.pool.expired()) return false;
        g_object_unref(entry.second.context);
        return true;
    });
    auto [it, made] = contexts.try_emplace(pool, Entry{objc::WeakRef(pool), nullptr});
    if (made) it->second.context = make_context();
    return it->second.context;
}

std::vector<std::string> local_origins() {
    std::vector<std::string> out;
    for (const auto& scheme : served_schemes()) out.push_back(scheme + "://localhost");
    return out;
}

bool is_local_address(std::string_view address) {
    const std::string origin = origin_of_address(address);
    const std::vector<std::string> origins = local_origins();
    return !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
}

void set_owner(WebKitWebView* view, ViewOwner owner) {
    g_object_set_data_full(G_OBJECT(view), kOwnerKey, new ViewOwner(std::move(owner)),
                           [](gpointer data) { delete static_cast<ViewOwner*>(data); });
    if (owned_views().insert(view).second) {
        g_object_weak_ref(
            G_OBJECT(view),
            [](gpointer, GObject* gone) { owned_views().erase(reinterpret_cast<WebKitWebView*>(gone)); }, nullptr);
    }
}

std::string owner_label(WebKitWebView* view) {
    const ViewOwner* owner = owner_of(view);
    return owner ? owner->label : std::string();
}

std::vector<std::pair<std::string, WebKitWebContext*>> owned_view_contexts() {
    std::vector<std::pair<std::string, WebKitWebContext*>> out;
    for (WebKitWebView* view : owned_views())
        out.emplace_back(owner_of(view)->label, webkit_web_view_get_context(view));
    return out;
}

void serve_scheme(WebKitWebContext* context, const std::string& scheme) {
    constexpr const char* kServedKey = "pellory-served-schemes";
    auto* served = static_cast<std::set<std::string>*>(g_object_get_data(G_OBJECT(context), kServedKey));
    if (!served) {
        served = new std::set<std::string>();
        g_object_set_data_full(G_OBJECT(context), kServedKey, served,
                               [](gpointer data) { delete static_cast<std::set<std::string>*>(data); });
    }
    if (!served->insert(scheme).second) return;
    served_schemes().insert(scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::web_engine
