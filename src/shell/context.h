#pragma once
// The application context the application is built from: configuration, security settings,
// the access-control list of the built-in commands, the scripts injected into every page and
// the asset provider. The application keeps it, read-only, for the life of the process.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/access_control.h"

namespace shell {

// A content-security hash as a policy's source list takes it ("'sha256-...'").
struct CspHash {
    enum class Kind { Script, Style };
    Kind kind = Kind::Script;
    std::string_view text;
};

// Where pages, scripts and style sheets come from. Operations in the order the shell uses them.
class AssetProvider {
public:
    virtual ~AssetProvider() = default;
    virtual void setup() const {}
    // The decompressed bytes of the asset with exactly this key, or nullopt.
    virtual std::optional<std::string> get(std::string_view key) const = 0;
    // The stored (compressed) bytes of the asset with exactly this key, or nullopt.
    virtual std::optional<std::string_view> stored(std::string_view key) const = 0;
    // (key, stored bytes) of every asset.
    virtual std::vector<std::pair<std::string_view, std::string_view>> iter() const = 0;
    virtual std::vector<CspHash> csp_hashes(std::string_view page_key) const = 0;
};

struct SecurityConfig {
    std::optional<std::string> csp;
    std::optional<std::string> dev_csp;
    bool freeze_prototype = false;
    bool asset_protocol_enabled = false;
    std::vector<std::string> asset_protocol_scope;
    std::string pattern = "direct";
    std::vector<std::string> capabilities;
    // Extra response headers of the custom schemes; none when absent.
    std::optional<std::vector<std::pair<std::string, std::string>>> headers;
};

struct SemanticVersion {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::string pre;
    std::string build;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view crate_name;
};

// An RGBA image borrowed from read-only data.
struct Icon {
    std::span<const unsigned char> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Context {
    // Identity, the app section (windows, private-API flag), build and bundle settings.
    nlohmann::json config = nlohmann::json::object();
    PackageInfo package_info;
    std::optional<Icon> default_window_icon;
    SecurityConfig security;
    bool global_api = false;
    std::vector<std::string> page_scripts;
    std::shared_ptr<const AssetProvider> assets;
    // Decides every page call. Without a list no built-in command is granted and the
    // application's own commands are answered for every page.
    std::optional<AccessControl> access_control;
};

}  // namespace shell
