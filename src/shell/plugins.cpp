#include "shell/plugins.h"

#include "shell/invoke.h"
#include "shell/script_texts.h"
#include "support/log.h"

namespace shell::plugins {
namespace {

constexpr const char* kTarget = "shell::plugins";

Result<void> manage_open_requests(AppHandle& app) {
    app.manage_shared(std::make_shared<OpenRequests>());
    return {};
}

// A command that takes one text argument and records it as an open request.
std::function<void(Invoke)> open_command(std::string plugin, std::string command, std::string key) {
    return [plugin, command, key](Invoke invoke) {
        const auto* target = invoke.args.contains(key) ? invoke.args[key].get_ptr<const std::string*>() : nullptr;
        if (!target) {
            invoke.responder.reject("invalid args `" + key + "` for command `" + command + "`: command " + command +
                                    " missing required key " + key);
            return;
        }
        std::string whole = "plugin:" + plugin + "|" + command;
        support::log::info(kTarget, "Open request recorded; nothing is opened on this machine",
                           {{"command", whole}, {"target", *target}, {"label", invoke.webview_label}});
        if (auto requests = invoke.app.try_state<OpenRequests>())
            requests->add(OpenRequest{whole, *target, invoke.webview_label});
        invoke.responder.resolve(nullptr);
    };
}

}  // namespace

void OpenRequests::add(OpenRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<OpenRequest> OpenRequests::list() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

Plugin opener() {
    Plugin plugin{"opener", manage_open_requests, nullptr, std::string(script_texts::opener_links), {}};
    plugin.commands["open_url"] = open_command("opener", "open_url", "url");
    return plugin;
}

Plugin process() {
    Plugin plugin{"shell", manage_open_requests, nullptr, std::string(script_texts::shell_links), {}};
    plugin.commands["open"] = open_command("shell", "open", "path");
    return plugin;
}

}  // namespace shell::plugins
