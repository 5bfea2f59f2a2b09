// The web process's side of the page bridge: a module that the web engine loads into each of
// its web processes. It gives the main frame's document, when that document's address is of one
// of the application's origins, the two functions of the bridge, and nothing to any other
// document or to any frame inside a page:
// - post: each call goes to the host with the origin of the document that was given the bridge;
//   a function kept from an earlier document sends nothing;
// - receive: the bridge hands it the one function that takes the host's lines (their JSON text).
//   Each line from the host is a call of that function, made only while the document that
//   handed it is the main frame's current one: no script is compiled per line, and no other
//   document is handed anything.
//
// A document's origin is fixed when it gets the bridge, from the address it was loaded from. The
// frame's address is not read again: a navigation that never commits (an answer without content,
// a refused address) leaves it on the address that was tried while the document that had the
// bridge stays, and keeps its bridge. Every document that does commit in the main frame is a new
// one, which ends what the earlier one was given.
//
// The host names its origins in the initialisation data (an array of texts). The functions are
// configurable properties of the global object, kPostProperty and kReceiveProperty, which the
// bridge takes and deletes before the page's own scripts run.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "shell/page_origin.h"
#include "shell/web_process/page_bridge_protocol.h"

namespace {

using shell::web_process::kDispatchMessage;
using shell::web_process::kLineMessage;
using shell::web_process::kPostProperty;
using shell::web_process::kReceiveProperty;

// The function a document's bridge handed over to take the host's lines, with the frame whose
// document handed it.
struct Receiver {
    Receiver(uint64_t document_number, JSCValue* receiving, WebKitFrame* main_frame)
        : document(document_number), function(JSC_VALUE(g_object_ref(receiving))) {
        g_weak_ref_init(&frame, main_frame);
    }
    ~Receiver() {
        g_weak_ref_clear(&frame);
        g_object_unref(function);
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    uint64_t document;
    JSCValue* function;
    GWeakRef frame;
};

struct Module {
    WebKitWebExtension* extension = nullptr;
    std::set<std::string, std::less<>> origins;
    // The number of each page's current main-frame document (the web process's main thread only).
    std::map<guint64, uint64_t> documents;
    // Each page's receiver, while its document is the current one.
    std::map<guint64, std::unique_ptr<Receiver>> receivers;
    uint64_t next_document = 1;
};

Module& module() {
    static Module m;
    return m;
}

// Which frame and document a bridge function belongs to, with the document's origin.
struct Binding {
    Binding(guint64 page_id, uint64_t document_number, WebKitFrame* frame, std::string document_origin)
        : page(page_id), document(document_number), origin(std::move(document_origin)) {
        g_weak_ref_init(&this->frame, frame);
    }
    ~Binding() { g_weak_ref_clear(&frame); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    guint64 page;
    uint64_t document;
    std::string origin;
    GWeakRef frame;
};

std::string origin_of_frame(WebKitFrame* frame) {
    const char* uri = webkit_frame_get_uri(frame);
    return uri ? shell::origin_of_address(uri) : std::string();
}

bool is_local(const std::string& origin) { return module().origins.count(origin) != 0; }

void drop_receiver(guint64 page_id) { module().receivers.erase(page_id); }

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
    g_object_unref(frame);
    if (!main) return FALSE;
    char* line = jsc_value_to_string(text);
    // A message's texts are UTF-8; the bridge sends JSON text, which is.
    if (!line || !g_utf8_validate(line, -1, nullptr)) {
        g_free(line);
        return FALSE;
    }
    GVariant* parameters = g_variant_new("(ss)", binding->origin.c_str(), line);
    g_free(line);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(kLineMessage, parameters), nullptr, nullptr,
                                         nullptr);
    return TRUE;
}

// The receive function: one argument, the bridge's function for the host's lines. Taken once per
// document, from its main frame while that frame shows a local document.
gboolean take_receiver(GPtrArray* args, gpointer data) {
    const auto* binding = static_cast<const Binding*>(data);
    Module& m = module();
    auto current = m.documents.find(binding->page);
    if (current == m.documents.end() || current->second != binding->document) return FALSE;
    if (!args || args->len != 1) return FALSE;
    auto* function = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    if (!jsc_value_is_function(function)) return FALSE;
    if (auto it = m.receivers.find(binding->page); it != m.receivers.end() && it->second->document == binding->document)
        return FALSE;
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(const_cast<GWeakRef*>(&binding->frame)));
    if (!frame) return FALSE;
    m.receivers[binding->page] = std::make_unique<Receiver>(binding->document, function, frame);
    g_object_unref(frame);
    return TRUE;
}

// A line from the host for the page's bridge. It reaches the receiver of the main frame's current
// document, which got the bridge for being of the application's origins.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kDispatchMessage) != 0) return FALSE;
    Module& m = module();
    const guint64 page_id = webkit_web_page_get_id(page);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    auto receiver = m.receivers.find(page_id);
    auto current = m.documents.find(page_id);
    WebKitFrame* frame = nullptr;
    if (receiver != m.receivers.end() && current != m.documents.end() && receiver->second->document == current->second)
        frame = static_cast<WebKitFrame*>(g_weak_ref_get(&receiver->second->frame));
    const bool current_main = frame && webkit_frame_is_main_frame(frame);
    if (frame) g_object_unref(frame);
    if (current_main && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        JSCValue* function = JSC_VALUE(g_object_ref(receiver->second->function));
        JSCValue* result =
            jsc_value_function_call(function, G_TYPE_STRING, g_variant_get_string(parameters, nullptr), G_TYPE_NONE);
        if (result) g_object_unref(result);
        // A line the page's code throws on is the page's affair; it does not stay pending.
        if (JSCContext* context = jsc_value_get_context(function)) jsc_context_clear_exception(context);
        g_object_unref(function);
    }
    // No reply: a host that asked to hear of this line hears when the message goes.
    return TRUE;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    Module& m = module();
    const guint64 page_id = webkit_web_page_get_id(page);
    // Every new document of the main frame ends what the earlier one was given.
    const uint64_t document = m.next_document++;
    m.documents[page_id] = document;
    drop_receiver(page_id);
    const std::string origin = origin_of_frame(frame);
    if (!is_local(origin)) return;

    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* global = jsc_context_get_global_object(context);
    const std::pair<const char*, GCallback> functions[] = {{kPostProperty, G_CALLBACK(post_line)},
                                                           {kReceiveProperty, G_CALLBACK(take_receiver)}};
    for (const auto& [property, callback] : functions) {
        JSCValue* function = jsc_value_new_function_variadic(
            context, nullptr, callback, new Binding(page_id, document, frame, origin),
            [](gpointer data) { delete static_cast<Binding*>(data); }, G_TYPE_BOOLEAN);
        jsc_value_object_define_property_data(global, property, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
        g_object_unref(function);
    }
    g_object_unref(global);
    g_object_unref(context);
}

static_assert(sizeof(gsize) >= sizeof(guint64), "a page's id fits a pointer");

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    const guint64 page_id = webkit_web_page_get_id(page);
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
    g_object_weak_ref(
        G_OBJECT(page),
        [](gpointer id, GObject*) {
            module().documents.erase(GPOINTER_TO_SIZE(id));
            drop_receiver(GPOINTER_TO_SIZE(id));
        },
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
