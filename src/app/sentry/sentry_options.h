#pragma once
// The crash-reporting client's options, as start-up sets them.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pellory_host::sentry {

inline constexpr std::string_view kVersion = "2.9.1";
inline constexpr std::string_view kPackageName = "pellory-host";
inline constexpr std::string_view kClientName = "pellory-host.crash-reporting/2.9.1";

struct SentryOptions {
    std::string dsn;                             // empty: the client is disabled and sends nothing
    std::string dsn_source = "the DSN setting";  // where dsn came from, for the fatal error of one that does not parse
    std::string release;
    std::string environment = "production";
    std::optional<std::string> http_proxy;
    std::optional<std::string> https_proxy;
    bool accept_invalid_certs = false;
    std::size_t max_breadcrumbs = 100;
    std::chrono::milliseconds shutdown_timeout{2000};
    std::size_t queue_limit = 30;
};

// The release text: package name, "@", version. Computed once.
const std::string& release();

// Looks up an environment variable (unset or not UTF-8: nothing).
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The options from the environment: the DSN (PELLORY_SENTRY_DSN, else the build setting),
// HTTP_PROXY then http_proxy; HTTPS_PROXY then https_proxy then the HTTP proxy; certificates
// unchecked only when SSL_VERIFY is exactly "false". A proxy value the HTTP client cannot take
// is left out.
SentryOptions options_from_environment(const EnvLookup& env);

}  // namespace pellory_host::sentry
