#include "windowing/url_domain.h"

#include <idn2.h>

#include <algorithm>
#include <memory>

namespace kesh::event {
namespace {

// The full stop and the three dots that UTS #46 maps to it; each ends a label.
constexpr std::string_view kDots[] = {".", "\u3002", "\uff0e", "\uff61"};

// The length of the label separator at the start of `s`, 0 when there is none.
size_t separator_at(std::string_view s) {
    for (std::string_view dot : kDots)
        if (s.substr(0, dot.size()) == dot) return dot.size();
    return 0;
}

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
}

bool starts_with_ace_prefix(std::string_view label) {
    if (label.size() < 4) return false;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    return lower(label[0]) == 'x' && lower(label[1]) == 'n' && label[2] == '-' && label[3] == '-';
}

// One label: an ASCII label that is no Punycode only needs lowercasing (libidn2 would also hold
// it to the hyphen and length rules that the URL Standard leaves off); any other goes through
// libidn2's UTS #46 mapping, non-transitional, which also decodes and checks an "xn--" label.
bool label_to_ascii(std::string_view label, std::string& out, std::string* error) {
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
        for (char c : label) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return true;
    }
    if (label.find('\0') != std::string_view::npos) {  // libidn2 would stop reading there
        if (error) *error = "invalid domain character";
        return false;
    }
    const std::string text(label);
    uint8_t* mapped = nullptr;
    int rc =
        idn2_lookup_u8(reinterpret_cast<const uint8_t*>(text.c_str()), &mapped, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    std::unique_ptr<uint8_t, void (*)(void*)> owned(mapped, idn2_free);
    if (rc != IDN2_OK) {
        if (error) *error = std::string("invalid international domain name: ") + idn2_strerror(rc);
        return false;
    }
    out += reinterpret_cast<const char*>(mapped);
    return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, std::string* error) {
    std::string out;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        size_t dot = i < domain.size() ? separator_at(domain.substr(i)) : 0;
        if (i < domain.size() && dot == 0) continue;
        if (!label_to_ascii(domain.substr(start, i - start), out, error)) return std::nullopt;
        if (i == domain.size()) break;
        out += '.';
        i += dot - 1;
        start = i + 1;
    }
    if (out.empty()) {
        if (error) *error = "empty host";
        return std::nullopt;
    }
    return out;
}

}  // namespace kesh::event
