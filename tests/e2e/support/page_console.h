#pragma once
// The user typing into the developer-tools console of a web view (the host's "devtools_console"
// kind on the desktop channel): the script runs in the current document of the view's main frame.
// Only for views whose developer tools are on.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "e2e/support/desktop_channel.h"

namespace e2e {

// The script's value; a failure of the test when the console does not answer it.
inline nlohmann::json console(DesktopConnection& user, const std::string& label, const std::string& script) {
    auto reply = user.call("devtools_console", {{"label", label}, {"script", script}}, std::chrono::seconds(10));
    if (!reply || (*reply)["ok"] != true) {
        ADD_FAILURE() << (reply ? reply->dump() : "no reply") << " to " << script;
        return nullptr;
    }
    return (*reply)["result"]["value"];
}

// The script's value once it is neither null nor false, trying again until a deadline (the view
// may be on its way to another document).
inline nlohmann::json console_until(DesktopConnection& user, const std::string& label, const std::string& script) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < end) {
        auto reply = user.call("devtools_console", {{"label", label}, {"script", script}});
        if (reply && (*reply)["ok"] == true) {
            nlohmann::json value = (*reply)["result"]["value"];
            if (!value.is_null() && value != false) return value;
        }
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "never true in " << label << ": " << script;
    return nullptr;
}

}  // namespace e2e
