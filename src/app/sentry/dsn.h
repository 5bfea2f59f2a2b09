#pragma once
// The crash-reporting service's DSN: {scheme}://{public_key}[:{secret}]@{host}[:{port}]{path}/{project_id}

#include <optional>
#include <string>
#include <string_view>

#include "support/expected.h"

namespace pellory_host::sentry {

struct Dsn {
    std::string scheme;  // "https" or "http"
    std::string public_key;
    std::string secret_key;  // usually empty
    std::string host;        // with ":port" when one is given
    std::string path;        // prefix before the project id, without trailing slash
    std::string project_id;

    // The address of the envelope endpoint: {scheme}://{host}{path}/api/{project_id}/envelope/
    std::string envelope_url() const;
    // The value of the X-Sentry-Auth header.
    std::string auth_header(std::string_view client_name) const;
};

// Parses a DSN; the error says what is wrong.
support::Expected<Dsn, std::string> parse_dsn(std::string_view text);

}  // namespace pellory_host::sentry
