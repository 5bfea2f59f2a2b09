// Opening addresses with the system's handler: the opener's open_url, limited by its group
// scope, and the shell plugin's open, limited by its default validation. The stand-in desktop
// has no handlers; an address that passes is recorded in the log.
#include "shell/app_core.h"
#include "shell/builtin_commands.h"
#include "shell/open_validation.h"
#include "shell/plugins.h"
#include "support/log.h"

namespace shell {
namespace {

constexpr const char* kTarget = "shell::opener";

// A scope pattern's "*" matches any rest; everything before it must match exactly.
bool url_matches(const std::string& pattern, const std::string& url) {
    auto star = pattern.find('*');
    if (star == std::string::npos) return pattern == url;
    return url.starts_with(pattern.substr(0, star));
}

bool allowed_by_scope(const Scope* scope, const std::string& url) {
    if (!scope) return false;
    for (const auto& d : scope->deny)
        if (d.contains("url") && d["url"].is_string() && url_matches(d["url"], url)) return false;
    for (const auto& a : scope->allow)
        if (a.contains("url") && a["url"].is_string() && url_matches(a["url"], url)) return true;
    return false;
}

// The stand-in desktop has no handlers: the request is recorded instead.
void open_with_system(const Invoke& invoke, const std::string& address) {
    support::log::info(kTarget, "Opening with the system's handler", {{"address", address}});
    if (auto requests = invoke.app.try_state<plugins::OpenRequests>())
        requests->add(plugins::OpenRequest{invoke.command, address, invoke.webview_label});
}

}  // namespace

void add_opener_commands(CommandTable& table) {
    table.add("plugin:opener|open_url", [](Invoke invoke) {
        const auto& url = invoke.args.value("url", nlohmann::json());
        if (!url.is_string()) return invoke.responder.reject("invalid args `url` for command `open_url`");
        const auto& acl = invoke.app.context().access_control;
        if (!acl || !allowed_by_scope(acl->group_scope("opener"), url.get<std::string>()))
            return invoke.responder.reject("Not allowed to open url " + url.get<std::string>());
        open_with_system(invoke, url);
        invoke.responder.resolve(nullptr);
    });
    table.add("plugin:shell|open", [](Invoke invoke) {
        const auto& path = invoke.args.value("path", nlohmann::json());
        if (!path.is_string()) return invoke.responder.reject("invalid args `path` for command `open`");
        if (!default_open_allows(path.get_ref<const std::string&>()))
            return invoke.responder.reject("Not allowed to open path " + path.get<std::string>());
        open_with_system(invoke, path);
        invoke.responder.resolve(nullptr);
    });
}

}  // namespace shell
