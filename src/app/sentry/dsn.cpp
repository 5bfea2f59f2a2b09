#include "app/sentry/dsn.h"

#include <algorithm>
#include <cctype>

namespace pellory_host::sentry {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool valid_host(std::string_view host) {
    if (host.empty()) return false;
    std::string_view name = host;
    if (auto colon = host.rfind(':'); colon != std::string_view::npos && host.front() != '[') {
        if (!all_digits(host.substr(colon + 1))) return false;
        name = host.substr(0, colon);
    }
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']' || c == ':';
    });
}

}  // namespace

std::string Dsn::envelope_url() const { return scheme + "://" + host + path + "/api/" + project_id + "/envelope/"; }

std::string Dsn::auth_header(std::string_view client_name) const {
    std::string value =
        "Sentry sentry_version=7, sentry_client=" + std::string(client_name) + ", sentry_key=" + public_key;
    if (!secret_key.empty()) value += ", sentry_secret=" + secret_key;
    return value;
}

support::Expected<Dsn, std::string> parse_dsn(std::string_view text) {
    Dsn dsn;
    auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return support::unexpected(std::string("missing scheme"));
    dsn.scheme = std::string(text.substr(0, scheme_end));
    if (dsn.scheme != "https" && dsn.scheme != "http") return support::unexpected("unsupported scheme " + dsn.scheme);
    auto rest = text.substr(scheme_end + 3);
    auto at = rest.find('@');
    if (at == std::string_view::npos) return support::unexpected(std::string("missing public key"));
    auto credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    if (auto colon = credentials.find(':'); colon != std::string_view::npos) {
        dsn.secret_key = std::string(credentials.substr(colon + 1));
        credentials = credentials.substr(0, colon);
    }
    if (credentials.empty()) return support::unexpected(std::string("missing public key"));
    dsn.public_key = std::string(credentials);
    if (auto q = rest.find_first_of("?#"); q != std::string_view::npos) rest = rest.substr(0, q);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return support::unexpected(std::string("missing project id"));
    auto host = rest.substr(0, slash);
    if (!valid_host(host)) return support::unexpected(std::string("invalid host"));
    dsn.host = std::string(host);
    auto path = rest.substr(slash);  // begins with '/'
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto last = path.rfind('/');
    auto project = path.substr(last + 1);
    if (!all_digits(project)) return support::unexpected(std::string("invalid project id"));
    dsn.project_id = std::string(project);
    dsn.path = std::string(path.substr(0, last));
    return dsn;
}

}  // namespace pellory_host::sentry
