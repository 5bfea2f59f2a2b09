#pragma once
// Settings a page may apply to a window beyond the shell's own: each field that is absent (or
// null) leaves that setting of the window unchanged.

#include <optional>
#include <span>
#include <string>

#include "support/json_read.h"

namespace pellory_host::window_configuration {

enum class VLWindowFocusPolicy { Default = 0, DisallowKeyAndMain = 1, KeyOnly = 2, KeyAndMain = 3 };

struct AdditionalWindowConfiguration {
    std::optional<bool> prevents_activation;
    std::optional<bool> allows_cursor_interaction_when_inactive;
    std::optional<bool> hides_when_application_deactivates;
    std::optional<VLWindowFocusPolicy> focus_policy;
};

// "default", "disallowKeyAndMain", "keyOnly", "keyAndMain", or an object with that single key.
support::json_read::Result<VLWindowFocusPolicy> read_focus_policy(const support::json_read::Json& value);
// An object with the snake_case keys (others ignored; `repeated` names the keys its text held
// more than once, and one of the four among them is refused) or an array of exactly four
// elements.
support::json_read::Result<AdditionalWindowConfiguration> read_additional_window_configuration(
    const support::json_read::Json& value, std::span<const std::string> repeated = {});

// The debug form: the type's name and its four fields in declaration order,
// AdditionalWindowConfiguration { prevents_activation: Some(true), ..., focus_policy: None }.
std::string log_text(const AdditionalWindowConfiguration& config);

}  // namespace pellory_host::window_configuration
