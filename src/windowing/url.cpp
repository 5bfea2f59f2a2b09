#include "windowing/url.h"

#include <algorithm>
#include <cctype>
#include <vector>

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

bool forbidden_host_char(char c) {
    static constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || forbidden.find(c) != std::string_view::npos;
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

std::string percent_encode(std::string_view text, std::string_view set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7e || set.find(ch) != std::string_view::npos) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

bool single_dot(std::string_view s) { return s == "." || lower(s) == "%2e"; }

bool double_dot(std::string_view s) {
    std::string l = lower(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// A hierarchical path ("" or starting with "/"): dot segments resolved, each segment encoded.
std::string serialize_path(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::vector<std::string> segments;
    for (;;) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        bool last = slash == std::string_view::npos;
        if (double_dot(segment)) {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (single_dot(segment)) {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(percent_encode(segment, kPathSet));
        }
        if (last) break;
        path.remove_prefix(slash + 1);
    }
    std::string out;
    for (const auto& segment : segments) out += "/" + segment;
    return out;
}

// Path, query and fragment: "/a/../b?q#f" with the query and fragment encoded by their own sets.
std::string serialize_tail(std::string_view tail, bool special, bool hierarchical) {
    std::string_view fragment, query;
    bool has_fragment = false, has_query = false;
    if (auto hash = tail.find('#'); hash != std::string_view::npos) {
        fragment = tail.substr(hash + 1);
        tail = tail.substr(0, hash);
        has_fragment = true;
    }
    if (auto question = tail.find('?'); question != std::string_view::npos) {
        query = tail.substr(question + 1);
        tail = tail.substr(0, question);
        has_query = true;
    }
    // A special URL always has a path; another one after its authority only when one is written.
    bool path = hierarchical && (special || !tail.empty());
    std::string out = path ? serialize_path(tail) : percent_encode(tail, "");
    if (has_query) out += "?" + percent_encode(query, special ? kSpecialQuerySet : kQuerySet);
    if (has_fragment) out += "#" + percent_encode(fragment, kFragmentSet);
    return out;
}

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The authority and path of a special URL: host lowercased, default port dropped, path at least "/".
bool serialize_special(std::string_view scheme, std::string_view rest, std::string& out, std::string* error) {
    std::string r(rest);
    std::replace(r.begin(), r.end(), '\\', '/');
    size_t slashes = 0;
    while (slashes < r.size() && r[slashes] == '/') ++slashes;
    std::string_view body(r);
    body.remove_prefix(slashes);
    size_t end = body.find_first_of("/?#");
    std::string_view authority = body.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view() : body.substr(end);

    // "user:password@": each part encoded (an earlier "@" too), empty parts left out.
    std::string userinfo;
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view info = authority.substr(0, at);
        auto colon = info.find(':');
        std::string user = percent_encode(info.substr(0, colon), kUserinfoSet);
        std::string password =
            colon == std::string_view::npos ? std::string() : percent_encode(info.substr(colon + 1), kUserinfoSet);
        if (!user.empty() || !password.empty()) userinfo = user + (password.empty() ? "" : ":" + password) + "@";
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority, port;
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return fail(error, "invalid IPv6 address");
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port.empty()) {
            if (port.front() != ':') return fail(error, "invalid IPv6 address");
            port.remove_prefix(1);
        }
    } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.empty() && scheme != "file") return fail(error, "empty host");
    if (host.empty() || host.front() != '[') {
        for (char c : host) {
            if (forbidden_host_char(c)) return fail(error, "invalid domain character");
        }
    }
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoul(std::string(port)) > 65535) {
            return fail(error, "invalid port number");
        }
        while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
        if (port == default_port(scheme)) port = {};
    }
    out += "//" + userinfo + lower(host);
    if (!port.empty()) out += ":" + std::string(port);
    out += serialize_tail(tail, true, true);
    return true;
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
    Url url;
    url.scheme_ = lower(std::string_view(input).substr(0, colon));
    std::string_view rest = std::string_view(input).substr(colon + 1);
    std::string out = url.scheme_ + ":";
    if (is_special(url.scheme_)) {
        if (!serialize_special(url.scheme_, rest, out, error)) return std::nullopt;
    } else if (rest.substr(0, 2) == "//") {
        // An authority: kept as written; the path after it is hierarchical.
        size_t end = rest.find_first_of("/?#", 2);
        out += std::string(rest.substr(0, end));
        if (end != std::string_view::npos) out += serialize_tail(rest.substr(end), false, true);
    } else {
        // An opaque path ("mailto:someone"), or a path of its own when it starts with "/".
        out += serialize_tail(rest, false, !rest.empty() && rest.front() == '/');
    }
    url.text_ = std::move(out);
    return url;
}

}  // namespace kesh::event
