#include "shell/page_scripts.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/script_texts.h"

namespace shell {
namespace {

void replace_all(std::string& text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string js_string(const std::string& value) {
    // ASCII-only JSON is a valid script string literal, line separators included.
    return nlohmann::json(value).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::vector<std::string> global_api_scripts() {
    return {std::string(script_texts::global_api_core), std::string(script_texts::global_api_global_shortcut),
            std::string(script_texts::global_api_opener), std::string(script_texts::global_api_shell)};
}

std::string wrap_init_script(const std::string& script) { return "(function () { " + script + " })();"; }

std::string bridge_script(const std::string& label) {
    std::string text(script_texts::bridge);
    replace_all(text, "__PELLORY_WEBVIEW_LABEL__", js_string(label));
    return text;
}

std::vector<std::string> injected_scripts(const std::string& bridge, const std::vector<Plugin>& plugins,
                                          const std::vector<std::string>& global_api) {
    std::vector<std::string> out{bridge};
    for (const auto& plugin : plugins)
        if (!plugin.init_script.empty()) out.push_back(wrap_init_script(plugin.init_script));
    out.insert(out.end(), global_api.begin(), global_api.end());
    return out;
}

}  // namespace shell
