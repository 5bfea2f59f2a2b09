#pragma once
// The origin of a document's address as the page bridge compares it: "scheme://authority", the
// text up to the first "/", "?" or "#" after the authority's start; empty for an address without
// an authority (about:blank, data:, blob:), which is never one of the application's origins.
// Header-only: the web-process module of the engine uses it too.

#include <string>
#include <string_view>

namespace shell {

inline std::string origin_of_address(std::string_view address) {
    const size_t scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    const size_t end = address.find_first_of("/?#", scheme_end + 3);
    return std::string(address.substr(0, end));
}

}  // namespace shell
