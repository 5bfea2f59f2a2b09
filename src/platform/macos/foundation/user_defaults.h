#pragma once
// The user's defaults: named suites of keys (the Dock keeps its own under "com.apple.dock").
// One process-wide store; the desktop (or a test) writes it, readers open a suite by name.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace macos {

class NSUserDefaults {
public:
    // The suite's defaults; nullptr when the suite cannot be opened.
    static std::unique_ptr<NSUserDefaults> initWithSuiteName(std::string_view suite);
    // The key's text; nullopt when the key is absent.
    std::optional<std::string> stringForKey(std::string_view key) const;

private:
    explicit NSUserDefaults(std::string suite) : suite_(std::move(suite)) {}
    std::string suite_;
};

namespace detail {
// Writes (or, with nullopt, removes) a key of a suite.
void set_user_default(std::string_view suite, std::string_view key, std::optional<std::string> value);
// A suite that cannot be opened (false) or can again (true).
void set_suite_available(std::string_view suite, bool available);
}  // namespace detail

}  // namespace macos
