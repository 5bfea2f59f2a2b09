#pragma once
// The command line: options, their environment variables, value sets and the parsed record.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridges/document_api/transport.h"
#include "support/expected.h"

namespace pellory_host::cli {

using document_api::Transport;
enum class BackgroundWorkerMode { Iframe, SharedWorker };
enum class BackendEnvironment { Prod, Preprod, Qa, Local, LocalPreprod };
enum class DevToolsMode { Disable, Enable, OpenBgOnly, OpenAll };
enum class Feature { PluginVundTextDecoration, PluginHostTextDecoration, PluginVundInlineCard };

// Command-line texts, which are also the display texts.
std::string_view to_string(Transport v);
std::string_view to_string(BackgroundWorkerMode v);
std::string_view to_string(BackendEnvironment v);
std::string_view to_string(DevToolsMode v);
std::string_view to_string(Feature v);
// The feature's name, as the log and the main window's address write it.
std::string_view feature_name(Feature v);
// "[PluginHostTextDecoration, PluginVundInlineCard]", "[]" for none.
std::string features_list(const std::vector<Feature>& features);

struct Args {
    Transport transport = Transport::Tls;
    bool enable_transport_optimizations = false;
    BackgroundWorkerMode background_worker_mode = BackgroundWorkerMode::Iframe;
    std::optional<std::string> clickthrough_mode;
    BackendEnvironment backend_environment = BackendEnvironment::Prod;
    DevToolsMode dev_tools_mode = DevToolsMode::Disable;
    bool sorvel = false;
    std::vector<Feature> features;
};

// A parse that ends the process: help (status 0, text for standard output) or a usage error
// (status 2, text for standard error).
struct Stop {
    int status = 2;
    std::string out;
    std::string err;
};

// Parses the arguments (without the program name) and, for options absent from them, the
// options' environment variables from the process environment.
support::Expected<Args, Stop> parse(const std::vector<std::string>& args);

// The help text, as `--help` prints it.
std::string help();

}  // namespace pellory_host::cli
