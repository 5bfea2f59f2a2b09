#pragma once
// The shell's own plugins that the application adds by name: the opener (URLs and paths with
// the system opener) and the process plugin "shell" (child processes with streamed output).
// Each puts its link-click listener into every page. On this machine nothing is handed to a
// system opener: every open request is recorded (OpenRequests, and one log record) instead.

#include <mutex>
#include <string>
#include <vector>

#include "shell/plugin.h"

namespace shell::plugins {

struct OpenRequest {
    std::string command;  // the whole command key, e.g. "plugin:opener|open_url"
    std::string target;   // the address or path to open
    std::string webview_label;
};

// The open requests of the run, in the order they arrived; managed state of both plugins.
class OpenRequests {
public:
    void add(OpenRequest request);
    std::vector<OpenRequest> list() const;

private:
    mutable std::mutex mutex_;
    std::vector<OpenRequest> requests_;
};

Plugin opener();
Plugin process();

}  // namespace shell::plugins
