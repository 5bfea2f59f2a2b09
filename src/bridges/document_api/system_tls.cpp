#include "bridges/document_api/system_tls.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/ssl.hpp>
#include <asio/use_awaitable.hpp>

#include "bridges/document_api/asio_stream_io.h"
#include "bridges/document_api/certificate.h"

namespace pellory_host::document_api::system_tls {
namespace {

class TlsStream final : public byte_stream::ByteStream {
public:
    TlsStream(std::shared_ptr<asio::ssl::context> context, asio::ip::tcp::socket socket)
        : context_(std::move(context)), stream_(std::move(socket), *context_) {}

    asio::ssl::stream<asio::ip::tcp::socket>& stream() { return stream_; }

    asio::awaitable<std::error_code> read_exact(asio::mutable_buffer buffer) override {
        return asio_stream_io::read_exact(stream_, buffer);
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) override {
        return asio_stream_io::write_all(stream_, buffer);
    }
    asio::ip::tcp::socket& socket() override { return stream_.next_layer(); }

private:
    std::shared_ptr<asio::ssl::context> context_;
    asio::ssl::stream<asio::ip::tcp::socket> stream_;
};

}  // namespace

support::Expected<Prepared, std::string> prepare(const telemetry::Monitoring& monitoring) {
    std::shared_ptr<asio::ssl::context> context;
    std::string thumbprint;
    {
        auto guard = monitoring.guard(std::string(kOperation));
        auto cert = certificate::make_localhost_certificate(*guard, /*with_key_pem=*/true);
        if (!cert) return support::unexpected(std::move(cert).error());
        try {
            context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
            context->use_certificate(asio::buffer(cert->pem), asio::ssl::context::pem);
            context->use_private_key(asio::buffer(cert->key_pkcs8_pem.data(), cert->key_pkcs8_pem.size()),
                                     asio::ssl::context::pem);
        } catch (const std::system_error& e) {
            return certificate::fail_step(*guard, kStepIdentity, e.what());
        }
        thumbprint = cert->thumbprint;
    }  // the key encodings are wiped here, the guard counts its outcome
    // The service's server defaults: no client certificate, and the protocol versions that the
    // system's TLS configuration allows, with no limit of our own.
    context->set_verify_mode(asio::ssl::verify_none);
    return Prepared{Acceptor{std::move(context)}, std::move(thumbprint)};
}

asio::awaitable<support::Expected<std::unique_ptr<byte_stream::ByteStream>, std::string>> accept(
    const Acceptor& acceptor, asio::ip::tcp::socket socket) {
    auto stream = std::make_unique<TlsStream>(acceptor.context, std::move(socket));
    auto [ec] = co_await stream->stream().async_handshake(asio::ssl::stream_base::server,
                                                          asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return support::unexpected(ec.message());
    co_return std::unique_ptr<byte_stream::ByteStream>(std::move(stream));
}

}  // namespace pellory_host::document_api::system_tls
