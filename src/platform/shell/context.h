#pragma once
// The application context the application is built from: configuration, the scripts injected
// into every page and the asset resolver.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Asset {
    std::string mime_type;
    std::string body;
};

struct Context {
    nlohmann::json config = nlohmann::json::object();
    std::vector<std::string> page_scripts;
    std::function<std::optional<Asset>(std::string_view path)> assets;
};

}  // namespace shell
