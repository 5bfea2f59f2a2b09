// The web process's side of the page bridge: a module that the web engine loads into each of
// its web processes. It gives the main frame's document, when that document's address is of one
// of the application's origins, the one function through which the bridge reaches the host, and
// nothing to any other document or to any frame inside a page. Each call goes to the host with
// the origin of the main frame's document as the engine knows it at that moment; a function kept
// from an earlier document, or called after the frame went to another origin, sends nothing.
//
// The host names its origins in the initialisation data (an array of texts). The function is a
// configurable property of the global object, kPostProperty, which the bridge takes and deletes
// before the page's own scripts run.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "shell/page_origin.h"
#include "shell/web_process/page_bridge_protocol.h"

namespace {

using shell::web_process::kLineMessage;
using shell::web_process::kPostProperty;

struct Module {
    WebKitWebExtension* extension = nullptr;
    std::set<std::string, std::less<>> origins;
    // The number of each page's current main-frame document (the web process's main thread only).
    std::map<guint64, uint64_t> documents;
    uint64_t next_document = 1;
};

Module& module() {
    static Module m;
    return m;
}

// Which frame and document a bridge function belongs to.
struct Binding {
    Binding(guint64 page_id, uint64_t document_number, WebKitFrame* frame) : page(page_id), document(document_number) {
        g_weak_ref_init(&this->frame, frame);
    }
    ~Binding() { g_weak_ref_clear(&frame); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    guint64 page;
    uint64_t document;
    GWeakRef frame;
};

std::string origin_of_frame(WebKitFrame* frame) {
    const char* uri = webkit_frame_get_uri(frame);
    return uri ? shell::origin_of_address(uri) : std::string();
}

bool is_local(const std::string& origin) { return module().origins.count(origin) != 0; }

// The bridge function: one argument, the line's text. True when the line went to the host.
gboolean post_line(GPtrArray* args, gpointer data) {
    const auto* binding = static_cast<const Binding*>(data);
    Module& m = module();
    auto current = m.documents.find(binding->page);
    if (current == m.documents.end() || current->second != binding->document) return FALSE;
    WebKitWebPage* page = webkit_web_extension_get_page(m.extension, binding->page);
    if (!page || !args || args->len != 1) return FALSE;
    auto* text = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    if (!jsc_value_is_string(text)) return FALSE;
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(const_cast<GWeakRef*>(&binding->frame)));
    if (!frame) return FALSE;
    const bool main = webkit_frame_is_main_frame(frame);
    const std::string origin = origin_of_frame(frame);
    g_object_unref(frame);
    if (!main || !is_local(origin)) return FALSE;
    char* line = jsc_value_to_string(text);
    // A message's texts are UTF-8; the bridge sends JSON text, which is.
    if (!line || !g_utf8_validate(line, -1, nullptr)) {
        g_free(line);
        return FALSE;
    }
    GVariant* parameters = g_variant_new("(ss)", origin.c_str(), line);
    g_free(line);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(kLineMessage, parameters), nullptr, nullptr,
                                         nullptr);
    return TRUE;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    Module& m = module();
    const guint64 page_id = webkit_web_page_get_id(page);
    // Every new document of the main frame ends what the earlier one was given.
    const uint64_t document = m.next_document++;
    m.documents[page_id] = document;
    if (!is_local(origin_of_frame(frame))) return;

    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* function = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(post_line), new Binding(page_id, document, frame),
        [](gpointer data) { delete static_cast<Binding*>(data); }, G_TYPE_BOOLEAN);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kPostProperty, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

static_assert(sizeof(gsize) >= sizeof(guint64), "a page's id fits a pointer");

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    const guint64 page_id = webkit_web_page_get_id(page);
    g_object_weak_ref(
        G_OBJECT(page), [](gpointer id, GObject*) { module().documents.erase(GPOINTER_TO_SIZE(id)); },
        GSIZE_TO_POINTER(page_id));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
    Module& m = module();
    m.extension = extension;
    auto* data = const_cast<GVariant*>(user_data);
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar** origins = g_variant_get_strv(data, &count);
        for (gsize i = 0; i < count; ++i) m.origins.insert(origins[i]);
        g_free(origins);
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
