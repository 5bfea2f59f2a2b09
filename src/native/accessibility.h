#pragma once
// The accessibility permission that an event tap needs, and the error of a tap that could not
// be made.

#include <cstddef>
#include <optional>
#include <string>

namespace native {

struct AccessibilityError {
    enum Case { genericError };
    Case value = genericError;

    std::string description() const { return "genericError"; }
    std::string errorDescription() const { return "genericError"; }
    std::optional<std::string> failureReason() const { return std::nullopt; }
    std::optional<std::string> recoverySuggestion() const { return std::nullopt; }
    std::optional<std::string> helpAnchor() const { return std::nullopt; }
    friend bool operator==(const AccessibilityError&, const AccessibilityError&) { return true; }
    std::size_t hash() const { return 0; }
};

class AccessibilityExtensions {
public:
    // Whether the process is trusted for accessibility; asks the user when it is not.
    static bool ensurePermissionsGranted();
};

}  // namespace native
