#include "bridges/document_api/portable_tls.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include "bridges/document_api/certificate.h"
#include "bridges/document_api/descriptors.h"

namespace pellory_host::document_api::portable_tls {

class ServerConfig {
public:
    ServerConfig() = default;
    ~ServerConfig() {
        if (credentials_) gnutls_certificate_free_credentials(credentials_);
        if (priority_) gnutls_priority_deinit(priority_);
    }
    ServerConfig(const ServerConfig&) = delete;
    ServerConfig& operator=(const ServerConfig&) = delete;

    gnutls_certificate_credentials_t credentials_ = nullptr;
    gnutls_priority_t priority_ = nullptr;
};

namespace {

class GnutlsCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "gnutls"; }
    std::string message(int code) const override { return gnutls_strerror(code); }
};

const std::error_category& gnutls_category() {
    static GnutlsCategory category;
    return category;
}

// A GnuTLS session over a non-blocking socket: each call that would block waits for the
// socket through asio, then calls the library again.
class GnutlsStream final : public byte_stream::ByteStream {
public:
    GnutlsStream(std::shared_ptr<ServerConfig> config, asio::ip::tcp::socket socket)
        : config_(std::move(config)), socket_(std::move(socket)) {}
    ~GnutlsStream() override {
        if (session_) gnutls_deinit(session_);
    }

    std::error_code init() {
        std::error_code ec;
        socket_.native_non_blocking(true, ec);
        if (ec) return ec;
        int rc = gnutls_init(&session_, GNUTLS_SERVER | GNUTLS_NONBLOCK | GNUTLS_NO_SIGNAL);
        if (rc == GNUTLS_E_SUCCESS) rc = gnutls_priority_set(session_, config_->priority_);
        if (rc == GNUTLS_E_SUCCESS)
            rc = gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, config_->credentials_);
        if (rc != GNUTLS_E_SUCCESS) return {rc, gnutls_category()};
        gnutls_certificate_server_set_request(session_, GNUTLS_CERT_IGNORE);
        gnutls_handshake_set_timeout(session_, 0);  // the server's own first-frame deadline applies
        gnutls_transport_set_int(session_, socket_.native_handle());
        return {};
    }

    asio::awaitable<std::error_code> handshake() {
        while (true) {
            int rc = gnutls_handshake(session_);
            if (rc == GNUTLS_E_SUCCESS) co_return std::error_code{};
            if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) {
                if (auto ec = co_await wait_for_socket(); ec) co_return ec;
                continue;
            }
            if (gnutls_error_is_fatal(rc)) co_return std::error_code(rc, gnutls_category());
        }
    }

    asio::awaitable<std::error_code> wait_readable() override {
        if (gnutls_record_check_pending(session_) > 0) co_return std::error_code{};
        co_return co_await wait(asio::ip::tcp::socket::wait_read);
    }

    size_t readable() override {
        return gnutls_record_check_pending(session_) + descriptors::unread_bytes(socket_.native_handle());
    }

    asio::awaitable<std::pair<std::error_code, size_t>> read_some(asio::mutable_buffer buffer) override {
        while (true) {
            // A client that has ended its sending side without a closing alert has ended its
            // stream; the library would take that end for a broken session and write no more, so
            // it is not asked to read it. The peer's state is looked at first: what the client sent
            // before its end has arrived once the end has, so no last frame that arrives together
            // with the end is taken for nothing waiting.
            if (descriptors::peer_state(socket_.native_handle()) == descriptors::Peer::Ended &&
                gnutls_record_check_pending(session_) == 0 && descriptors::unread_bytes(socket_.native_handle()) == 0)
                co_return std::pair{std::error_code(asio::error::eof), size_t{0}};
            ssize_t rc = gnutls_record_recv(session_, buffer.data(), buffer.size());
            if (rc > 0) co_return std::pair{std::error_code{}, static_cast<size_t>(rc)};
            if (rc == 0 || rc == GNUTLS_E_PREMATURE_TERMINATION)
                co_return std::pair{std::error_code(asio::error::eof), size_t{0}};
            if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) {
                if (auto ec = co_await wait(asio::ip::tcp::socket::wait_read); ec) co_return std::pair{ec, size_t{0}};
                continue;
            }
            if (gnutls_error_is_fatal(static_cast<int>(rc)))
                co_return std::pair{std::error_code(static_cast<int>(rc), gnutls_category()), size_t{0}};
        }
    }

    asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) override {
        const auto* data = static_cast<const char*>(buffer.data());
        size_t done = 0;
        while (done < buffer.size()) {
            ssize_t rc = gnutls_record_send(session_, data + done, buffer.size() - done);
            if (rc > 0) {
                done += static_cast<size_t>(rc);
                continue;
            }
            if (rc == 0) co_return asio::error::eof;
            if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) {
                // The library keeps the pending record; the next call with the same data finishes it.
                if (auto ec = co_await wait(asio::ip::tcp::socket::wait_write); ec) co_return ec;
                continue;
            }
            co_return std::error_code(static_cast<int>(rc), gnutls_category());
        }
        co_return std::error_code{};
    }

    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    asio::awaitable<std::error_code> wait_for_socket() {
        co_return co_await wait(gnutls_record_get_direction(session_) == 0 ? asio::ip::tcp::socket::wait_read
                                                                           : asio::ip::tcp::socket::wait_write);
    }
    asio::awaitable<std::error_code> wait(asio::ip::tcp::socket::wait_type type) {
        auto [ec] = co_await socket_.async_wait(type, asio::experimental::as_tuple(asio::use_awaitable));
        co_return ec;
    }

    std::shared_ptr<ServerConfig> config_;
    asio::ip::tcp::socket socket_;
    gnutls_session_t session_ = nullptr;
};

}  // namespace

std::string transport_label(std::string_view provider_label) {
    return std::string(kLibraryLabel) + "+" + std::string(provider_label);
}

support::Expected<Prepared, std::string> prepare(const telemetry::Monitoring& monitoring) {
    auto config = std::make_shared<ServerConfig>();
    auto guard = monitoring.guard(std::string(kOperation));
    auto cert = certificate::make_localhost_certificate(*guard, /*with_key_pem=*/false);
    if (!cert) return support::unexpected(std::move(cert).error());

    int rc = gnutls_priority_init(&config->priority_, "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2", nullptr);
    if (rc != GNUTLS_E_SUCCESS) return certificate::fail_step(*guard, kStepVersions, gnutls_strerror(rc));

    rc = gnutls_certificate_allocate_credentials(&config->credentials_);
    if (rc == GNUTLS_E_SUCCESS) {
        gnutls_datum_t cert_datum{const_cast<unsigned char*>(cert->der.data()),
                                  static_cast<unsigned>(cert->der.size())};
        gnutls_datum_t key_datum{const_cast<unsigned char*>(cert->key_pkcs8_der.data()),
                                 static_cast<unsigned>(cert->key_pkcs8_der.size())};
        rc = gnutls_certificate_set_x509_key_mem2(config->credentials_, &cert_datum, &key_datum, GNUTLS_X509_FMT_DER,
                                                  nullptr, GNUTLS_PKCS_PLAIN);
    }
    if (rc < 0) return certificate::fail_step(*guard, kStepInstall, gnutls_strerror(rc));
    return Prepared{std::move(config), std::string(kProviderLabel), cert->thumbprint};
}

asio::awaitable<support::Expected<std::unique_ptr<byte_stream::ByteStream>, std::string>> accept(
    std::shared_ptr<ServerConfig> config, asio::ip::tcp::socket socket) {
    auto stream = std::make_unique<GnutlsStream>(std::move(config), std::move(socket));
    if (auto ec = stream->init(); ec) co_return support::unexpected(ec.message());
    if (auto ec = co_await stream->handshake(); ec) co_return support::unexpected(ec.message());
    co_return std::unique_ptr<byte_stream::ByteStream>(std::move(stream));
}

}  // namespace pellory_host::document_api::portable_tls
