// The event group: pages listen, stop listening, emit to everyone and emit to one webview.

#include "shell/app_core.h"
#include "shell/app_handle.h"
#include "shell/builtin_commands.h"

namespace shell {
namespace {

std::string event_name(const Invoke& invoke) {
    const auto& e = invoke.args.contains("event") ? invoke.args["event"] : nlohmann::json();
    return e.is_string() ? e.get<std::string>() : std::string();
}

// "label", {"kind": "...", "label": "..."} or {"label": "..."}.
std::string target_label(const nlohmann::json& target) {
    if (target.is_string()) return target.get<std::string>();
    if (target.is_object() && target.contains("label") && target["label"].is_string())
        return target["label"].get<std::string>();
    return {};
}

}  // namespace

void add_event_commands(CommandTable& table) {
    // A page listens for any target or for one label's (event_targets.h).
    table.add(std::string(kPageListenCommand), [](Invoke invoke) {
        auto target = read_listen_target(invoke.args);
        if (!target) return invoke.responder.reject(target.error().message);
        auto id = invoke.app.core().add_page_listener(invoke.webview_label, event_name(invoke), std::move(*target));
        if (!id) return invoke.responder.reject(id.error().message);
        invoke.responder.resolve(*id);
    });
    table.add("plugin:event|unlisten", [](Invoke invoke) {
        if (event_name(invoke).empty()) return invoke.responder.reject("invalid args `event` for command `unlisten`");
        const auto& id = invoke.args.contains("eventId") ? invoke.args["eventId"] : nlohmann::json();
        if (!id.is_number_unsigned()) return invoke.responder.reject("invalid args `eventId` for command `unlisten`");
        invoke.app.core().remove_page_listener(invoke.webview_label, id.get<uint64_t>());
        invoke.responder.resolve(nullptr);
    });
    table.add("plugin:event|emit", [](Invoke invoke) {
        std::string event = event_name(invoke);
        if (event.empty()) return invoke.responder.reject("invalid args `event` for command `emit`");
        invoke.app.emit(event, invoke.args.value("payload", nlohmann::json()));
        invoke.responder.resolve(nullptr);
    });
    table.add("plugin:event|emit_to", [](Invoke invoke) {
        std::string event = event_name(invoke);
        if (event.empty()) return invoke.responder.reject("invalid args `event` for command `emit_to`");
        std::string label = target_label(invoke.args.value("target", nlohmann::json()));
        if (label.empty()) return invoke.responder.reject("invalid args `target` for command `emit_to`");
        if (auto r = invoke.app.emit_to(label, event, invoke.args.value("payload", nlohmann::json())); !r)
            return invoke.responder.reject(r.error().message);
        invoke.responder.resolve(nullptr);
    });
}

}  // namespace shell
