#include "shell/access_control.h"

#include <algorithm>

namespace shell {

bool label_matches(std::string_view pattern, std::string_view label) {
    if (pattern == "*") return true;
    // A trailing "*" matches any rest of the label.
    if (!pattern.empty() && pattern.back() == '*') return label.starts_with(pattern.substr(0, pattern.size() - 1));
    return pattern == label;
}

const Grant* AccessControl::grant_for(std::string_view key, bool local, std::string_view window_label) const {
    if (std::binary_search(denied.begin(), denied.end(), key, std::less<>())) return nullptr;
    auto it = std::lower_bound(allowed.begin(), allowed.end(), key,
                               [](const AllowEntry& e, std::string_view k) { return e.key < k; });
    if (it == allowed.end() || it->key != key) return nullptr;
    for (const Grant& grant : it->grants) {
        if (grant.local_only && !local) continue;
        if (std::any_of(grant.windows.begin(), grant.windows.end(),
                        [&](const std::string& p) { return label_matches(p, window_label); }))
            return &grant;
    }
    return nullptr;
}

const Scope* AccessControl::group_scope(std::string_view group) const {
    auto it = group_scopes.find(std::string(group));
    return it == group_scopes.end() ? nullptr : &it->second;
}

std::string not_allowed(std::string_view key) { return "Command " + std::string(key) + " not allowed by ACL"; }

std::optional<std::string> check_access(const AccessControl& acl, std::string_view key, bool local,
                                        std::string_view window_label) {
    if (!key.starts_with(kBuiltinPrefix)) {
        if (local) return std::nullopt;
        return not_allowed(key);
    }
    if (acl.grant_for(key, local, window_label)) return std::nullopt;
    return not_allowed(key);
}

}  // namespace shell
