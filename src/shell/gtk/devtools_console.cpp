#include "shell/gtk/devtools_console.h"

#include <webkit2/webkit2.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/macos/desktop/desktop_channel.h"
#include "shell/gtk/gtk_thread.h"

namespace shell::web_engine {
namespace {

namespace dc = macos::desktop_channel;

constexpr const char* kKind = "devtools_console";

struct ConsoleView {
    WebKitWebView* view;
    bool devtools;
};

// GTK thread. Never destroyed: GTK's thread goes on past the end of main.
std::map<std::string, ConsoleView>& views() {
    static auto* map = new std::map<std::string, ConsoleView>();
    return *map;
}

void finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<dc::Reply> reply(static_cast<dc::Reply*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        std::string message = error ? error->message : "the script failed";
        if (error) g_error_free(error);
        return (*reply)(dc::Answer::failure(message));
    }
    nlohmann::json out = nullptr;
    if (!jsc_value_is_undefined(value)) {
        char* text = jsc_value_to_json(value, 0);
        if (text) out = nlohmann::json::parse(text, nullptr, false);
        g_free(text);
        if (out.is_discarded()) out = nullptr;
    }
    g_object_unref(value);
    (*reply)(dc::Answer::success({{"value", std::move(out)}}));
}

void run(const std::string& label, const std::string& script, dc::Reply reply) {
    auto it = views().find(label);
    if (it == views().end()) return reply(dc::Answer::failure(std::string(kKind) + ": no web view with that label"));
    if (!it->second.devtools)
        return reply(dc::Answer::failure(std::string(kKind) + ": the web view's developer tools are not enabled"));
    webkit_web_view_evaluate_javascript(it->second.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, finished, new dc::Reply(std::move(reply)));
}

}  // namespace

void register_devtools_console() {
    static std::once_flag once;
    std::call_once(once, [] {
        dc::register_handler(kKind, dc::Delivery::reader_thread, [](const dc::Json& message, dc::Reply reply) {
            auto label = message.find("label");
            auto script = message.find("script");
            if (label == message.end() || !label->is_string() || script == message.end() || !script->is_string())
                return reply(dc::Answer::failure(std::string(kKind) + ": \"label\" and \"script\" must be texts"));
            post_to_gtk([label = label->get<std::string>(), script = script->get<std::string>(),
                         reply = std::move(reply)]() mutable { run(label, script, std::move(reply)); });
        });
    });
}

void console_view_opened(const std::string& label, WebKitWebView* view, bool devtools) {
    views()[label] = ConsoleView{view, devtools};
}

void console_view_closed(const std::string& label, WebKitWebView* view) {
    auto it = views().find(label);
    if (it != views().end() && it->second.view == view) views().erase(it);
}

}  // namespace shell::web_engine
