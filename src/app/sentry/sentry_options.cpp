#include "app/sentry/sentry_options.h"

#include <curl/curl.h>

#include "app/settings/environment.h"

#ifndef PELLORY_SENTRY_DSN_DEFAULT
#define PELLORY_SENTRY_DSN_DEFAULT ""
#endif

namespace pellory_host::sentry {
namespace {

// Whether the transfer library takes `value` as a proxy address.
bool usable_proxy(const std::string& value) {
    if (value.empty()) return false;
    CURLU* url = curl_url();
    if (!url) return false;
    bool ok = curl_url_set(url, CURLUPART_URL, value.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK;
    curl_url_cleanup(url);
    return ok;
}

std::optional<std::string> first_of(const EnvLookup& env, const char* a, const char* b) {
    if (auto v = env(a)) return v;
    return env(b);
}

}  // namespace

const std::string& release() {
    static const std::string text = std::string(kPackageName) + "@" + std::string(kVersion);
    return text;
}

SentryOptions options_from_environment(const EnvLookup& env) {
    SentryOptions options;
    options.release = release();
    if (auto dsn = env("PELLORY_SENTRY_DSN")) {
        options.dsn = *dsn;
        options.dsn_source = "the environment variable PELLORY_SENTRY_DSN";
    } else {
        options.dsn = PELLORY_SENTRY_DSN_DEFAULT;
        options.dsn_source = "the build setting PELLORY_SENTRY_DSN";
    }
    auto http = first_of(env, "HTTP_PROXY", "http_proxy");
    auto https = first_of(env, "HTTPS_PROXY", "https_proxy");
    if (!https) https = http;
    if (http && usable_proxy(*http)) options.http_proxy = http;
    if (https && usable_proxy(*https)) options.https_proxy = https;
    auto verify = env("SSL_VERIFY");
    options.accept_invalid_certs = verify && *verify == "false";
    return options;
}

}  // namespace pellory_host::sentry
