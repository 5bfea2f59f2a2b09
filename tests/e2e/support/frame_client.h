#pragma once
// A companion client for tests: connects to the document server over plain TCP, OpenSSL or
// GnuTLS and exchanges length-prefixed frames. Blocking, with a receive time limit so that a
// test never hangs on a silent server.

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/hang_guard.h"

namespace test_client {

enum class Kind { Tcp, OpenSsl, Gnutls };

// The transport's name in parameterised tests: "Tcp", "OpenSsl", "Gnutls".
inline const char* test_name(Kind kind) {
    switch (kind) {
        case Kind::Tcp:
            return "Tcp";
        case Kind::OpenSsl:
            return "OpenSsl";
        case Kind::Gnutls:
            return "Gnutls";
    }
    return "Unknown";
}

// How GoogleTest prints a transport parameter ("GetParam() = OpenSsl").
inline void PrintTo(Kind kind, std::ostream* os) { *os << test_name(kind); }

inline const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Tcp:
            return "tcp";
        case Kind::OpenSsl:
            return "tls";
        case Kind::Gnutls:
            return "portable-tls";
    }
    return "?";
}

class FrameClient {
public:
    static constexpr size_t kOneWrite = 64 * 1024;
    // How long a connection, a TLS handshake, a read or a write may take unless a test says
    // otherwise.
    static constexpr int kDefaultTimeoutMs = static_cast<int>(e2e::kHangGuard.count());

    ~FrameClient() {
        if (ssl_) SSL_free(ssl_);
        if (ssl_ctx_) SSL_CTX_free(ssl_ctx_);
        if (session_) gnutls_deinit(session_);
        if (credentials_) gnutls_certificate_free_credentials(credentials_);
        if (fd_ >= 0) ::close(fd_);
    }

    // Connects (and completes the TLS handshake); nullptr on failure.
    static std::unique_ptr<FrameClient> connect(Kind kind, uint16_t port, int timeout_ms = kDefaultTimeoutMs,
                                                bool tls12_only = false) {
        auto client = std::unique_ptr<FrameClient>(new FrameClient(kind));
        client->tls12_only_ = tls12_only;
        if (!client->open_socket(port, timeout_ms)) return nullptr;
        if (!client->start_tls()) return nullptr;
        return client;
    }
    // The TCP connection only; `secure` completes the connection of its kind later (for a
    // client that connects before the server takes connections).
    static std::unique_ptr<FrameClient> open(Kind kind, uint16_t port, int timeout_ms = kDefaultTimeoutMs) {
        auto client = std::unique_ptr<FrameClient>(new FrameClient(kind));
        if (!client->open_socket(port, timeout_ms)) return nullptr;
        return client;
    }
    bool secure() { return start_tls(); }
    // Only the TCP connection, no TLS handshake.
    static std::unique_ptr<FrameClient> connect_raw(uint16_t port, int timeout_ms = kDefaultTimeoutMs) {
        auto client = std::unique_ptr<FrameClient>(new FrameClient(Kind::Tcp));
        if (!client->open_socket(port, timeout_ms)) return nullptr;
        return client;
    }

    bool send_raw(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            long n = write_some(bytes.data() + done, bytes.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    static std::string prefix(uint32_t n) {
        std::string p(4, '\0');
        for (int i = 0; i < 4; ++i) p[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return p;
    }
    // A small frame leaves in one write; a large body is sent as it is, after its prefix, so
    // that the client copies none of it.
    bool send_frame(std::string_view body) {
        const std::string p = prefix(static_cast<uint32_t>(body.size()));
        if (body.size() > kOneWrite) return send_raw(p) && send_raw(body);
        return send_raw(p + std::string(body));
    }

    // Ends the client's sending side (over TLS too, without a closing alert), as a client does
    // that has said all it has to say; it reads on.
    bool shutdown_sending() { return ::shutdown(fd_, SHUT_WR) == 0; }

    // Resets the connection (over TLS too, without a closing alert): the server sees it go at once.
    void reset() {
        linger at_once{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
        ::close(fd_);
        fd_ = -1;
    }

    // The next frame's body; nullopt when the server closed the connection or nothing came in time.
    std::optional<std::string> read_frame() {
        std::string p(4, '\0');
        if (!read_exact(p.data(), 4)) return std::nullopt;
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(p[static_cast<size_t>(i)]);
        std::string body(n, '\0');
        if (!read_exact(body.data(), n)) return std::nullopt;
        return body;
    }

    // True when the server closes the connection (end of stream or reset) before the time limit.
    bool wait_closed() {
        timed_out_ = false;
        char c;
        while (true) {
            long n = read_some(&c, 1);
            if (n > 0) continue;
            return !timed_out_;
        }
    }
    bool timed_out() const { return timed_out_; }
    // How long a read or a write waits before it gives up.
    void set_timeout(int timeout_ms) {
        timeout_ms_ = timeout_ms;
        timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }

    // The DER of the certificate that the server presented.
    std::vector<unsigned char> peer_certificate_der() const {
        std::vector<unsigned char> der;
        if (ssl_) {
            X509* cert = SSL_get1_peer_certificate(ssl_);
            if (!cert) return der;
            int len = i2d_X509(cert, nullptr);
            der.resize(static_cast<size_t>(len));
            unsigned char* out = der.data();
            i2d_X509(cert, &out);
            X509_free(cert);
        } else if (session_) {
            unsigned count = 0;
            const gnutls_datum_t* list = gnutls_certificate_get_peers(session_, &count);
            if (list && count > 0) der.assign(list[0].data, list[0].data + list[0].size);
        }
        return der;
    }
    std::string protocol() const {
        if (ssl_) return SSL_get_version(ssl_);
        if (session_) {
            std::string name = gnutls_protocol_get_name(gnutls_protocol_get_version(session_));  // "TLS1.3"
            if (name.rfind("TLS", 0) == 0 && name.size() > 3 && name[3] != 'v') name.insert(3, "v");
            return name;
        }
        return "tcp";
    }

private:
    explicit FrameClient(Kind kind) : kind_(kind) {}

    bool open_socket(uint16_t port, int timeout_ms) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) return false;
        set_timeout(timeout_ms);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }

    bool start_tls() {
        if (kind_ == Kind::OpenSsl) {
            ssl_ctx_ = SSL_CTX_new(TLS_client_method());
            SSL_CTX_set_verify(ssl_ctx_, SSL_VERIFY_NONE, nullptr);
            if (tls12_only_) SSL_CTX_set_max_proto_version(ssl_ctx_, TLS1_2_VERSION);
            ssl_ = SSL_new(ssl_ctx_);
            SSL_set_fd(ssl_, fd_);
            SSL_set_tlsext_host_name(ssl_, "localhost");
            return SSL_connect(ssl_) == 1;
        }
        if (kind_ == Kind::Gnutls) {
            gnutls_certificate_allocate_credentials(&credentials_);
            gnutls_init(&session_, GNUTLS_CLIENT);
            if (tls12_only_) {
                gnutls_priority_set_direct(session_, "NORMAL:-VERS-ALL:+VERS-TLS1.2", nullptr);
            } else {
                gnutls_set_default_priority(session_);
            }
            gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_);
            gnutls_transport_set_int(session_, fd_);
            gnutls_handshake_set_timeout(session_, static_cast<unsigned>(timeout_ms_));
            int rc;
            do {
                rc = gnutls_handshake(session_);
            } while (rc < 0 && !gnutls_error_is_fatal(rc) && rc != GNUTLS_E_AGAIN);
            return rc == GNUTLS_E_SUCCESS;
        }
        return true;
    }

    long write_some(const char* data, size_t size) {
        if (ssl_) return SSL_write(ssl_, data, static_cast<int>(size));
        if (session_) return gnutls_record_send(session_, data, size);
        return ::send(fd_, data, size, MSG_NOSIGNAL);
    }
    long read_some(char* data, size_t size) {
        long n;
        if (ssl_) {
            n = SSL_read(ssl_, data, static_cast<int>(size));
            if (n <= 0) {
                int err = SSL_get_error(ssl_, static_cast<int>(n));
                timed_out_ = err == SSL_ERROR_WANT_READ || (err == SSL_ERROR_SYSCALL && (errno == EAGAIN));
                ERR_clear_error();
                return 0;
            }
        } else if (session_) {
            n = gnutls_record_recv(session_, data, size);
            // The library also answers "again" for a record that the end of the stream cut short;
            // the next call, on a socket that is readable at once, reports that end.
            for (int retry = 0; (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) && retry < 2 && readable(); ++retry)
                n = gnutls_record_recv(session_, data, size);
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
                timed_out_ = true;
                return 0;
            }
            if (n < 0) return 0;
        } else {
            n = ::recv(fd_, data, size, 0);
            if (n < 0) {
                timed_out_ = errno == EAGAIN || errno == EWOULDBLOCK;
                return 0;
            }
        }
        return n;
    }
    // Whether a read would return at once (data, end of stream or an error).
    bool readable() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    bool read_exact(char* data, size_t size) {
        size_t done = 0;
        while (done < size) {
            long n = read_some(data + done, size - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    Kind kind_;
    int fd_ = -1;
    SSL_CTX* ssl_ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    gnutls_session_t session_ = nullptr;
    gnutls_certificate_credentials_t credentials_ = nullptr;
    bool timed_out_ = false;
    bool tls12_only_ = false;
    int timeout_ms_ = kDefaultTimeoutMs;
};

// The handshake request a companion sends first; with a document, it announces that document too.
inline std::string handshake_request(std::string_view id, std::string_view nonce, std::string_view document = "") {
    return std::string(R"({"id":")") + std::string(id) +
           R"(","action":"connect","type":"request","data":{"options":{"nonce":")" + std::string(nonce) + "\"}" +
           (document.empty() ? "" : R"(,"documentID":")" + std::string(document) + "\"") + "}}";
}

}  // namespace test_client
