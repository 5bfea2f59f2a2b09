#pragma once
// The application's configuration, fixed at build time: identity, app and security sections,
// build and bundle settings, and the package information.

#include <optional>
#include <string_view>

#include "shell/context.h"

namespace context {

inline constexpr std::string_view kProductName = "Vellorane Web UI";
inline constexpr std::string_view kVersion = "2.9.1";
inline constexpr std::string_view kIdentifier = "com.vellorane.web-client";
inline constexpr std::string_view kDevUrl = "http://localhost:3110/";
inline constexpr std::string_view kFrontendDist = "./build";

// The configuration tree as the shell reads it.
nlohmann::json configuration();
// Every security setting at the shell's default: no policy, no extra headers.
shell::SecurityConfig security_configuration();
shell::PackageInfo package_info();

// "major.minor.patch", optionally followed by "-" pre-release and "+" build metadata.
std::optional<shell::SemanticVersion> parse_semantic_version(std::string_view text);

// The default window icon: 32 x 32 RGBA pixels in read-only data.
shell::Icon default_window_icon();

}  // namespace context
