#include "windowing/url.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "windowing/url_host.h"

namespace kesh::event {
namespace {

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    if (scheme == "ftp") return "21";
    return "";
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The percent-encode sets: every byte outside printable ASCII, plus the set's own characters.
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>";
constexpr std::string_view kSpecialQuerySet = " \"#<>'";
constexpr std::string_view kPathSet = " \"#<>?^`{}";
constexpr std::string_view kUserinfoSet = " \"#<>?^`{}/:;=@[\\]|";

bool single_dot(std::string_view s) { return s == "." || lower(s) == "%2e"; }

bool double_dot(std::string_view s) {
    std::string l = lower(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// "C:" or "C|" (the second form only as written, before normalising).
bool windows_drive_letter(std::string_view s, bool normalized_only = false) {
    return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
           (s[1] == ':' || (!normalized_only && s[1] == '|'));
}

// A hierarchical path ("" or starting with "/"): dot segments resolved, each segment encoded.
std::vector<std::string> parse_path(std::string_view path, bool file) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::vector<std::string> segments;
    for (;;) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        bool last = slash == std::string_view::npos;
        if (double_dot(segment)) {
            // A file path never climbs above its drive letter.
            bool drive = file && segments.size() == 1 && windows_drive_letter(segments[0], true);
            if (!segments.empty() && !drive) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (single_dot(segment)) {
            if (last) segments.emplace_back();
        } else {
            std::string encoded = percent_encode(segment, kPathSet);
            if (file && segments.empty() && windows_drive_letter(encoded)) encoded[1] = ':';
            segments.push_back(std::move(encoded));
        }
        if (last) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The parts of a URL before they are written out again.
struct Record {
    std::string scheme;
    std::string username, password;
    std::optional<std::string> host;
    std::string port;
    bool opaque_path = false;
    std::string opaque;
    std::vector<std::string> path;
    std::optional<std::string> query, fragment;
};

// "user:password@host:port": credentials encoded (an earlier "@" too), the host parsed, the port
// checked and left out when it is the scheme's default.
bool parse_authority(std::string_view authority, bool special, Record& url, std::string* error) {
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view info = authority.substr(0, at);
        auto colon = info.find(':');
        url.username = percent_encode(info.substr(0, colon), kUserinfoSet);
        if (colon != std::string_view::npos) url.password = percent_encode(info.substr(colon + 1), kUserinfoSet);
        authority.remove_prefix(at + 1);
        if (authority.empty()) return fail(error, "missing host after credentials");
    }
    std::string_view host = authority, port;
    bool has_port = false;
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return fail(error, "invalid IPv6 address");
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port.empty()) {
            if (port.front() != ':') return fail(error, "invalid IPv6 address");
            port.remove_prefix(1);
            has_port = true;
        }
    } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
        has_port = true;
    }
    if (special && host.empty()) return fail(error, "empty host");
    auto parsed = parse_host(host, special, error);
    if (!parsed) return false;
    url.host = std::move(*parsed);
    if (has_port && !port.empty()) {
        uint32_t value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return fail(error, "invalid port number");
            value = value * 10 + static_cast<uint32_t>(c - '0');
            if (value > 65535) return fail(error, "invalid port number");
        }
        url.port = std::to_string(value);
        if (url.port == default_port(url.scheme)) url.port.clear();
    }
    return true;
}

// "file:" URLs: an optional host after "//" ("localhost" meaning none), or a drive letter where a
// host would stand.
bool parse_file(std::string_view head, Record& url, std::string* error) {
    url.host = std::string();
    if (head.substr(0, 2) == "//") {
        head.remove_prefix(2);
        size_t end = head.find('/');
        std::string_view host = head.substr(0, end);
        if (windows_drive_letter(host)) {
            url.path = parse_path(head, true);
            return true;
        }
        head = end == std::string_view::npos ? std::string_view() : head.substr(end);
        if (!host.empty()) {
            auto parsed = parse_host(host, true, error);
            if (!parsed) return false;
            if (*parsed != "localhost") url.host = std::move(*parsed);
        }
    }
    url.path = parse_path(head, true);
    return true;
}

std::string serialize(const Record& url) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) out += ":" + url.password;
            out += "@";
        }
        out += *url.host;
        if (!url.port.empty()) out += ":" + url.port;
    }
    if (url.opaque_path) {
        out += url.opaque;
    } else {
        // "/." keeps a path that starts with an empty segment from reading as an authority.
        if (!url.host && url.path.size() > 1 && url.path[0].empty()) out += "/.";
        for (const auto& segment : url.path) out += "/" + segment;
    }
    if (url.query) out += "?" + *url.query;
    if (url.fragment) out += "#" + *url.fragment;
    return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text, std::string* error) {
    // Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    std::string input;
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') input += c;
    }

    auto colon = input.find(':');
    bool scheme_ok = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(input[0]));
    for (size_t i = 1; scheme_ok && i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(input[i]);
        scheme_ok = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (!scheme_ok) {
        fail(error, "relative URL without a base");
        return std::nullopt;
    }
    Record url;
    url.scheme = lower(std::string_view(input).substr(0, colon));
    bool special = is_special(url.scheme);
    std::string head = input.substr(colon + 1);

    // The fragment starts at the first "#", the query at the first "?" before it, wherever they stand.
    if (auto hash = head.find('#'); hash != std::string::npos) {
        url.fragment = percent_encode(std::string_view(head).substr(hash + 1), kFragmentSet);
        head.resize(hash);
    }
    if (auto question = head.find('?'); question != std::string::npos) {
        url.query = percent_encode(std::string_view(head).substr(question + 1), special ? kSpecialQuerySet : kQuerySet);
        head.resize(question);
    }
    if (special) std::replace(head.begin(), head.end(), '\\', '/');
    std::string_view rest(head);

    if (url.scheme == "file") {
        if (!parse_file(rest, url, error)) return std::nullopt;
    } else if (special) {
        // Any number of slashes may stand before the authority; the path is at least "/".
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        size_t end = rest.find('/');
        if (!parse_authority(rest.substr(0, end), true, url, error)) return std::nullopt;
        url.path = parse_path(end == std::string_view::npos ? std::string_view() : rest.substr(end), false);
    } else if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t end = rest.find('/');
        if (!parse_authority(rest.substr(0, end), false, url, error)) return std::nullopt;
        // After an authority a path is there only when one is written.
        if (end != std::string_view::npos) url.path = parse_path(rest.substr(end), false);
    } else if (!rest.empty() && rest.front() == '/') {
        url.path = parse_path(rest, false);
    } else {
        // An opaque path ("mailto:someone").
        url.opaque_path = true;
        url.opaque = percent_encode(rest, "");
    }
    Url parsed;
    parsed.scheme_ = url.scheme;
    parsed.text_ = serialize(url);
    return parsed;
}

}  // namespace kesh::event
