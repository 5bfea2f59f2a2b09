#include "platform/macos/foundation/user_defaults.h"

#include <map>
#include <mutex>
#include <set>

namespace macos {
namespace {

struct Store {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> suites;
    std::set<std::string, std::less<>> unavailable;
};

Store& store() {
    static auto* s = new Store();
    return *s;
}

}  // namespace

std::unique_ptr<NSUserDefaults> NSUserDefaults::initWithSuiteName(std::string_view suite) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.unavailable.contains(suite)) return nullptr;
    return std::unique_ptr<NSUserDefaults>(new NSUserDefaults(std::string(suite)));
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    auto suite = s.suites.find(suite_);
    if (suite == s.suites.end()) return std::nullopt;
    auto value = suite->second.find(key);
    if (value == suite->second.end()) return std::nullopt;
    return value->second;
}

namespace detail {

void set_user_default(std::string_view suite, std::string_view key, std::optional<std::string> value) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    auto& keys = s.suites[std::string(suite)];
    if (value) {
        keys.insert_or_assign(std::string(key), std::move(*value));
    } else if (auto it = keys.find(key); it != keys.end()) {
        keys.erase(it);
    }
}

void set_suite_available(std::string_view suite, bool available) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (available) {
        if (auto it = s.unavailable.find(suite); it != s.unavailable.end()) s.unavailable.erase(it);
    } else {
        s.unavailable.insert(std::string(suite));
    }
}

}  // namespace detail
}  // namespace macos
