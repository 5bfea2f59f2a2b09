#include "overlay/window_configuration/additional_window_configuration.h"

#include <array>

namespace pellory_host::window_configuration {

namespace jr = support::json_read;

namespace {
constexpr std::array<std::string_view, 4> kPolicyNames = {"default", "disallowKeyAndMain", "keyOnly", "keyAndMain"};
}

jr::Result<VLWindowFocusPolicy> read_focus_policy(const jr::Json& value) {
    auto index = jr::read_unit_variant(value, kPolicyNames);
    if (!index) return support::unexpected(std::move(index).error());
    return static_cast<VLWindowFocusPolicy>(index.value());
}

jr::Result<AdditionalWindowConfiguration> read_additional_window_configuration(const jr::Json& value) {
    using C = AdditionalWindowConfiguration;
    static const std::vector<jr::Field<C>> fields = {
        jr::optional_bool_field("prevents_activation", &C::prevents_activation),
        jr::optional_bool_field("allows_cursor_interaction_when_inactive", &C::allows_cursor_interaction_when_inactive),
        jr::optional_bool_field("hides_when_application_deactivates", &C::hides_when_application_deactivates),
        {"focus_policy", false,
         [](const jr::Json& v, C& out) -> std::optional<std::string> {
             auto policy = read_focus_policy(v);
             if (!policy) return policy.error();
             out.focus_policy = policy.value();
             return std::nullopt;
         }},
    };
    return jr::read_struct(value, "AdditionalWindowConfiguration", fields);
}

}  // namespace pellory_host::window_configuration
