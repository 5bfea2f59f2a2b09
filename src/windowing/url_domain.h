#pragma once
// A domain of a URL mapped to ASCII as the URL Standard's "domain to ASCII" does when not strict:
// a domain written in ASCII is only lowercased; any other goes through ICU's UTS #46 processing,
// non-transitional, with CheckBidi and CheckJoiners on and CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off.

#include <optional>
#include <string>
#include <string_view>

namespace kesh::event {

// The ASCII form of a domain given as valid UTF-8 ("Bücher.example" becomes
// "xn--bcher-kva.example", "☃.net" becomes "xn--n3h.net", ASCII letters are lowercased, empty
// labels stay); nullopt, with a reason in *error when given, when a domain that is not all ASCII
// holds a label that is no valid international name (a disallowed code point, a joiner out of
// context, a label that breaks the right-to-left rules of its domain, an "xn--" label that does
// not decode to a valid label), or when the result is empty.
std::optional<std::string> domain_to_ascii(std::string_view domain, std::string* error);

}  // namespace kesh::event
