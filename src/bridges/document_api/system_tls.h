#pragma once
// The system TLS transport ("tls"): the loopback certificate served through OpenSSL.

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "bridges/document_api/byte_stream.h"
#include "bridges/document_api/telemetry.h"
#include "support/expected.h"

namespace asio::ssl {
class context;
}

namespace pellory_host::document_api::system_tls {

inline constexpr std::string_view kLabel = "OpenSSL";
inline constexpr std::string_view kOperation = "generate_cert_openssl";
inline constexpr std::string_view kStepIdentity = "build_server_identity";

struct Acceptor {
    std::shared_ptr<asio::ssl::context> context;
};

struct Prepared {
    Acceptor acceptor;
    std::string thumbprint;
};

// Makes the certificate under the monitored operation and builds the acceptor.
support::Expected<Prepared, std::string> prepare(const telemetry::Monitoring& monitoring);

// The server side of a TLS handshake; the established stream on success.
asio::awaitable<support::Expected<std::unique_ptr<byte_stream::ByteStream>, std::string>> accept(
    const Acceptor& acceptor, asio::ip::tcp::socket socket);

}  // namespace pellory_host::document_api::system_tls
