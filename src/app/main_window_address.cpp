#include "app/main_window_address.h"

namespace pellory_host {

std::string main_window_address(const cli::Args& args) {
    // None of the value texts holds a character that the query would have to escape.
    std::string url = kMainWindowBase;
    url += "?id=main";
    url += "&backgroundWorkerMode=" + std::string(cli::to_string(args.background_worker_mode));
    url += "&backendEnvironment=" + std::string(cli::to_string(args.backend_environment));
    url += "&devToolsMode=" + std::string(cli::to_string(args.dev_tools_mode));
    url += std::string("&sorvel=") + (args.sorvel ? "true" : "false");
    if (!args.features.empty()) {
        url += "&features=";
        for (size_t i = 0; i < args.features.size(); ++i) {
            if (i) url += ",";
            url += cli::feature_name(args.features[i]);
        }
    }
    return url;
}

}  // namespace pellory_host
