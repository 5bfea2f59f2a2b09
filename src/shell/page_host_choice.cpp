// Where pages run: chosen once, when the application is built.
#include <X11/Xlib.h>
#include <cstdlib>
#include <string>

#include "shell/page_channel_host.h"
#include "shell/page_endpoint.h"
#include "shell/page_link.h"
#include "shell/web_engine.h"
#include "support/log.h"
#include "support/utf8.h"

namespace shell {
namespace {

constexpr const char* kTarget = "shell::app";

// The variable's value; unset, or not UTF-8, it is empty.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value && support::utf8::is_valid(value) ? value : "";
}

// Whether the X display can be opened now (server running, access granted).
bool display_reachable(const std::string& name) {
    Display* display = ::XOpenDisplay(name.c_str());
    if (!display) return false;
    ::XCloseDisplay(display);
    return true;
}

}  // namespace

std::shared_ptr<PageHost> choose_page_host() {
    std::string display = variable("DISPLAY");
    if (!display.empty()) {
        if (display_reachable(display)) {
            support::log::info(kTarget, "Pages run in the web engine", {{"display", display}});
            return web_engine::page_host();
        }
        support::log::warn(kTarget, "The display cannot be reached; pages do not run in the web engine",
                           {{"display", display}});
    }
    std::string channel = variable(kPageChannelVariable);
    if (!channel.empty()) {
        support::log::info(kTarget, "Pages run on the page channel", {{"path", channel}});
        return page_channel_host(channel);
    }
    support::log::info(kTarget, "Pages are inert: no reachable display and no page channel");
    return nullptr;
}

}  // namespace shell
