#include "shell/builder.h"

namespace shell {

Builder& Builder::register_asynchronous_uri_scheme_protocol(std::string scheme, SchemeHandler handler) {
    schemes_.emplace_back(std::move(scheme), std::move(handler));
    return *this;
}

Builder& Builder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler, std::set<std::string> page_thread_commands) {
    invoke_handler_ = std::move(handler);
    page_thread_commands_ = std::move(page_thread_commands);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

}  // namespace shell
