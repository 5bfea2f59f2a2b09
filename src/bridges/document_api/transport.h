#pragma once
// How companion clients reach the document server: the command line's "--transport".

#include <optional>
#include <string_view>

namespace pellory_host::document_api {

// "tcp" (plain), "tls" (OpenSSL) and "portable-tls" (GnuTLS).
enum class Transport { Tcp, Tls, PortableTls };

// The transport of its command-line name; nullopt for anything else.
std::optional<Transport> parse_transport(std::string_view text);

}  // namespace pellory_host::document_api
