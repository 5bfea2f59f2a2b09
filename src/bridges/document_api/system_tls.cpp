#include "bridges/document_api/system_tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ssl.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>

#include "bridges/document_api/certificate.h"
#include "bridges/document_api/descriptors.h"

namespace pellory_host::document_api::system_tls {
namespace {

// An OpenSSL session straight on a non-blocking socket: each call that would block waits for the
// socket through asio, then calls the library again. The session owns no buffers of its own
// beside the library's, which it releases whenever a connection falls idle.
class TlsStream final : public byte_stream::ByteStream {
public:
    TlsStream(std::shared_ptr<asio::ssl::context> context, asio::ip::tcp::socket socket)
        : context_(std::move(context)), socket_(std::move(socket)) {}
    ~TlsStream() override {
        if (ssl_) SSL_free(ssl_);
    }

    std::error_code init() {
        std::error_code ec;
        socket_.native_non_blocking(true, ec);
        if (ec) return ec;
        ssl_ = SSL_new(context_->native_handle());
        if (!ssl_ || SSL_set_fd(ssl_, socket_.native_handle()) != 1) return library_error();
        SSL_set_accept_state(ssl_);
        return {};
    }

    asio::awaitable<std::error_code> handshake() {
        while (true) {
            ERR_clear_error();
            int rc = SSL_do_handshake(ssl_);
            if (rc == 1) co_return std::error_code{};
            if (auto ec = co_await wait_after(rc); ec) co_return ec;
        }
    }

    asio::awaitable<std::error_code> wait_readable() override {
        if (SSL_pending(ssl_) > 0) co_return std::error_code{};
        co_return co_await wait(asio::ip::tcp::socket::wait_read);
    }

    size_t readable() override {
        return static_cast<size_t>(std::max(SSL_pending(ssl_), 0)) + descriptors::unread_bytes(socket_.native_handle());
    }

    asio::awaitable<std::pair<std::error_code, size_t>> read_some(asio::mutable_buffer buffer) override {
        while (true) {
            size_t n = 0;
            ERR_clear_error();
            int rc = SSL_read_ex(ssl_, buffer.data(), buffer.size(), &n);
            if (rc == 1) co_return std::pair{std::error_code{}, n};
            if (auto ec = co_await wait_after(rc); ec) co_return std::pair{ec, size_t{0}};
        }
    }

    asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) override {
        const auto* data = static_cast<const char*>(buffer.data());
        size_t done = 0;
        while (done < buffer.size()) {
            size_t n = 0;
            ERR_clear_error();
            // After a wait the call is repeated with the same bytes, as the library requires.
            int rc = SSL_write_ex(ssl_, data + done, buffer.size() - done, &n);
            if (rc == 1) {
                done += n;
                continue;
            }
            if (auto ec = co_await wait_after(rc); ec) co_return ec;
        }
        co_return std::error_code{};
    }

    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    // After a call that did not complete: waits for the socket when the library asks for it,
    // otherwise the error that ended the session.
    asio::awaitable<std::error_code> wait_after(int rc) {
        int error = SSL_get_error(ssl_, rc);
        if (error == SSL_ERROR_WANT_READ) co_return co_await wait(asio::ip::tcp::socket::wait_read);
        if (error == SSL_ERROR_WANT_WRITE) co_return co_await wait(asio::ip::tcp::socket::wait_write);
        if (error == SSL_ERROR_ZERO_RETURN) co_return asio::error::eof;
        if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
            co_return errno != 0 ? std::error_code(errno, std::system_category()) : std::error_code(asio::error::eof);
        co_return library_error();
    }
    static std::error_code library_error() {
        unsigned long code = ERR_get_error();
        if (code == 0) return asio::error::eof;
        return {static_cast<int>(code), asio::error::get_ssl_category()};
    }
    asio::awaitable<std::error_code> wait(asio::ip::tcp::socket::wait_type type) {
        auto [ec] = co_await socket_.async_wait(type, asio::experimental::as_tuple(asio::use_awaitable));
        co_return ec;
    }

    std::shared_ptr<asio::ssl::context> context_;
    asio::ip::tcp::socket socket_;
    SSL* ssl_ = nullptr;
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
    // An idle connection holds no record buffers: they are taken when a record moves.
    SSL_CTX_set_mode(context->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    // A client that ends its sending side without a closing alert has ended its stream like one
    // that sends it (frames carry their own lengths, so nothing can be cut short unseen); the
    // session goes on writing to it.
    SSL_CTX_set_options(context->native_handle(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    return Prepared{Acceptor{std::move(context)}, std::move(thumbprint)};
}

asio::awaitable<support::Expected<std::unique_ptr<byte_stream::ByteStream>, std::string>> accept(
    const Acceptor& acceptor, asio::ip::tcp::socket socket) {
    auto stream = std::make_unique<TlsStream>(acceptor.context, std::move(socket));
    if (auto ec = stream->init(); ec) co_return support::unexpected(ec.message());
    if (auto ec = co_await stream->handshake(); ec) co_return support::unexpected(ec.message());
    co_return std::unique_ptr<byte_stream::ByteStream>(std::move(stream));
}

}  // namespace pellory_host::document_api::system_tls
