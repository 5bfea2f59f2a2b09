#include "app/settings/environment.h"

#include <cstdlib>

#include "support/utf8.h"

namespace pellory_host::settings {

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !support::utf8::is_valid(value)) return std::nullopt;
    return std::string(value);
}

std::string env_or_build_setting(const char* name, std::string_view build_default) {
    if (auto value = env_text(name)) return *value;
    return std::string(build_default);
}

}  // namespace pellory_host::settings
