// Where pages run: chosen once, when the application is built.
#include <X11/Xlib.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

#include "shell/gtk/web_engine.h"
#include "shell/page_channel_host.h"
#include "shell/page_endpoint.h"
#include "shell/page_link.h"
#include "support/fatal.h"
#include "support/json_write.h"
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

// The exit status of a host whose web engine cannot start.
constexpr int kEngineFailedStatus = 1;

// What such a host says on standard error, whatever the log's settings, so that a parent that
// reads no records still learns why it ended.
std::string engine_failed_line(const std::string& display) {
    std::string line = "pellory-host: the web engine cannot start on the display ";
    support::json_write::write_string(line, display);
    line += "; the host exits\n";
    return line;
}

}  // namespace

std::shared_ptr<PageHost> choose_page_host() {
    std::string display = variable("DISPLAY");
    if (!display.empty()) {
        // Whether the X display can be opened now (server running, access granted). The probe's
        // connection stays open until GTK holds its own: a server that resets when its last
        // client leaves would otherwise be resetting when GTK connects.
        if (Display* probe = ::XOpenDisplay(display.c_str())) {
            support::log::info(kTarget, "Pages run in the web engine", {{"display", display}});
            return web_engine::page_host({[probe] { ::XCloseDisplay(probe); },
                                          // Every page would stay inert and no client would ever be answered: the host
                                          // ends at once instead, with a status that says it failed.
                                          [display] {
                                              support::log::error(
                                                  kTarget, "The web engine cannot start on the display; the host exits",
                                                  {{"display", display}});
                                              support::write_stderr(engine_failed_line(display));
                                              ::_exit(kEngineFailedStatus);
                                          }});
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
