#include "overlay/window_configuration/additional_window_configuration.h"

#include <array>

namespace pellory_host::window_configuration {

namespace jr = support::json_read;

namespace {

constexpr std::array<std::string_view, 4> kPolicyNames = {"default", "disallowKeyAndMain", "keyOnly", "keyAndMain"};
constexpr std::array<std::string_view, 4> kPolicyVariants = {"Default", "DisallowKeyAndMain", "KeyOnly", "KeyAndMain"};

std::string optional_text(const std::optional<bool>& value) {
    if (!value) return "None";
    return *value ? "Some(true)" : "Some(false)";
}

}  // namespace

jr::Result<VLWindowFocusPolicy> read_focus_policy(const jr::Json& value) {
    auto index = jr::read_unit_variant(value, kPolicyNames);
    if (!index) return support::unexpected(std::move(index).error());
    return static_cast<VLWindowFocusPolicy>(index.value());
}

jr::Result<AdditionalWindowConfiguration> read_additional_window_configuration(const jr::Json& value,
                                                                               std::span<const std::string> repeated) {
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
    return jr::read_struct(value, "AdditionalWindowConfiguration", fields, repeated);
}

std::string log_text(const AdditionalWindowConfiguration& c) {
    std::string policy = "None";
    if (c.focus_policy) policy = "Some(" + std::string(kPolicyVariants.at(static_cast<size_t>(*c.focus_policy))) + ")";
    return "AdditionalWindowConfiguration { prevents_activation: " + optional_text(c.prevents_activation) +
           ", allows_cursor_interaction_when_inactive: " + optional_text(c.allows_cursor_interaction_when_inactive) +
           ", hides_when_application_deactivates: " + optional_text(c.hides_when_application_deactivates) +
           ", focus_policy: " + policy + " }";
}

}  // namespace pellory_host::window_configuration
