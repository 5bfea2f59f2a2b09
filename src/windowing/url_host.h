#pragma once
// Hosts of URLs as the URL Standard reads them, and the percent-encoding both use.

#include <optional>
#include <string>
#include <string_view>

namespace kesh::event {

// Every byte outside printable ASCII, and every byte of `set`, as "%XX".
std::string percent_encode(std::string_view text, std::string_view set);

// A special URL's host: "[IPv6]", a dotted IPv4 address in any of its numeric forms, or a domain
// (percent-decoded, mapped to ASCII as url_domain.h says, checked). Another URL's host is opaque: checked and encoded.
// nullopt, with a reason in *error when given, if the text is no host.
std::optional<std::string> parse_host(std::string_view input, bool special, std::string* error);

}  // namespace kesh::event
