#pragma once
// Access control of the built-in commands ("plugin:" + group + "|" + command): an allow-list
// of grants by command key, a deny-list and per-group scopes. The application context carries
// the list; the shell decides every page call with it.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::string_view kBuiltinPrefix = "plugin:";

struct Grant {
    bool local_only = true;             // only pages of the application's own origins
    std::vector<std::string> windows;   // window-label patterns ("*" matches every label)
    std::vector<std::string> webviews;  // webview-label patterns
    // Granted only for the caller's own window: the command may act on no other.
    bool own_window_only = false;
};

struct AllowEntry {
    std::string key;
    std::vector<Grant> grants;
};

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct AccessControl {
    std::vector<AllowEntry> allowed;  // sorted by key
    std::vector<std::string> denied;  // sorted
    std::map<std::string, Scope> group_scopes;

    // The grant that lets the page call the key, or nullptr.
    const Grant* grant_for(std::string_view key, bool local, std::string_view window_label) const;
    const Scope* group_scope(std::string_view group) const;
};

// Decides one page call: nullopt when it may run, else the refusal text. Keys without the
// built-in prefix are the application's own commands, answered for local pages only.
std::optional<std::string> check_access(const AccessControl& acl, std::string_view key, bool local,
                                        std::string_view window_label);

std::string not_allowed(std::string_view key);

// "*" matches anything; otherwise the pattern must equal the label.
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace shell
