#pragma once
// A domain of a URL mapped to ASCII as the URL Standard's "domain to ASCII" does (not strict):
// UTS #46 processing, non-transitional, with CheckBidi and CheckJoiners on and CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength off. libidn2 does the mapping and the Punycode.

#include <optional>
#include <string>
#include <string_view>

namespace kesh::event {

// The ASCII form of a domain given as valid UTF-8 ("Bücher.example" becomes
// "xn--bcher-kva.example", ASCII letters are lowercased, empty labels stay); nullopt, with a
// reason in *error when given, when a label is no valid international name, an "xn--" label
// does not decode, or the result is empty.
std::optional<std::string> domain_to_ascii(std::string_view domain, std::string* error);

}  // namespace kesh::event
