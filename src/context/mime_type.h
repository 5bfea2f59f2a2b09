#pragma once
// The content type of an asset answer: a fixed list of file signatures tested against the body
// in order, then a rule by the path's extension.

#include <string_view>

namespace context {

// The MIME type of the signature the body matches first, or empty.
std::string_view sniff_mime_type(std::string_view body);

// By the text after the last "." of the path (the whole path without one), case-sensitive;
// "text/html" for anything not listed.
std::string_view mime_type_by_extension(std::string_view path);

// Paths ending in ".svg" skip the signatures; everything else is sniffed first.
std::string_view asset_mime_type(std::string_view path, std::string_view body);

}  // namespace context
