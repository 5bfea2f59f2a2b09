#pragma once
// The portable TLS transport ("portable-tls"): the loopback certificate served through
// GnuTLS and its own cryptographic provider, behind a small asio stream adapter.

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "bridges/document_api/byte_stream.h"
#include "bridges/document_api/telemetry.h"
#include "support/expected.h"

namespace pellory_host::document_api::portable_tls {

inline constexpr std::string_view kLibraryLabel = "GnuTLS";
inline constexpr std::string_view kProviderLabel = "nettle";
inline constexpr std::string_view kOperation = "generate_cert_gnutls";
inline constexpr std::string_view kStepVersions = "set_protocol_versions";
inline constexpr std::string_view kStepInstall = "install_certificate";

class ServerConfig;

struct Prepared {
    std::shared_ptr<ServerConfig> config;
    std::string provider_label;
    std::string thumbprint;
};

support::Expected<Prepared, std::string> prepare(const telemetry::Monitoring& monitoring);

// "GnuTLS+<provider>".
std::string transport_label(std::string_view provider_label);

asio::awaitable<support::Expected<std::unique_ptr<byte_stream::ByteStream>, std::string>> accept(
    std::shared_ptr<ServerConfig> config, asio::ip::tcp::socket socket);

}  // namespace pellory_host::document_api::portable_tls
