#pragma once
// A tiny HTTP/1.1 server for tests: listens on 127.0.0.1 (plain, or TLS with a self-signed
// certificate made at start), records every request and answers each with a chosen status.
// Responses can be held back until the test releases them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class HttpServer {
public:
    enum class Mode { Plain, Tls };

    explicit HttpServer(Mode mode = Mode::Plain) : mode_(mode) {
        if (mode_ == Mode::Tls) make_tls_context();
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
            throw std::runtime_error("test server: cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~HttpServer() {
        release();
        stopping_ = true;
        ::shutdown(listen_fd_, SHUT_RDWR);
        ::close(listen_fd_);
        acceptor_.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(connections_);
        }
        for (auto& t : threads) t.join();
        if (ctx_) SSL_CTX_free(ctx_);
    }

    int port() const { return port_; }
    std::string base_url() const {
        return std::string(mode_ == Mode::Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }

    void set_status(int status) { status_ = status; }

    // Answers requests of the path (without its query) with the body and the status instead of
    // "{}"; `headers` are further header lines ("Name: value"), each without its line end.
    void serve_page(const std::string& path, std::string body, std::string content_type = "text/html",
                    std::vector<std::string> headers = {}, int status = 200) {
        std::lock_guard lock(mutex_);
        pages_[path] = {std::move(content_type), std::move(body), std::move(headers), status};
    }

    // Responses wait until release() (requests are still recorded as they arrive).
    void hold_responses() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        cv_.notify_all();
    }

    // Waits until `count` requests have arrived; returns what arrived by then.
    std::vector<HttpRequest> wait_for_requests(size_t count,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
        return requests_;
    }
    // Waits until `count` responses have been written and their connections closed.
    bool wait_for_responses(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return responses_ >= count; });
    }
    std::vector<HttpRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void make_tls_context() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert);
        SSL_CTX_use_PrivateKey(ctx_, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void accept_loop() {
        while (!stopping_) {
            int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) {
                if (stopping_) return;
                continue;
            }
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    struct Stream {
        int fd;
        SSL* ssl = nullptr;
        long read(char* buf, size_t n) { return ssl ? SSL_read(ssl, buf, int(n)) : ::read(fd, buf, n); }
        void write_all(const std::string& s) {
            size_t off = 0;
            while (off < s.size()) {
                long n = ssl ? SSL_write(ssl, s.data() + off, int(s.size() - off))
                             : ::write(fd, s.data() + off, s.size() - off);
                if (n <= 0) return;
                off += size_t(n);
            }
        }
    };

    void serve(int fd) {
        Stream stream{fd};
        if (ctx_) {
            stream.ssl = SSL_new(ctx_);
            SSL_set_fd(stream.ssl, fd);
            if (SSL_accept(stream.ssl) != 1) {
                SSL_free(stream.ssl);
                ::close(fd);
                return;
            }
        }
        std::string data;
        char buf[4096];
        size_t header_end;
        while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
            long n = stream.read(buf, sizeof buf);
            if (n <= 0) return finish(stream);
            data.append(buf, size_t(n));
        }
        HttpRequest request;
        std::string head = data.substr(0, header_end);
        size_t line_end = head.find("\r\n");
        std::string first = head.substr(0, line_end);
        request.method = first.substr(0, first.find(' '));
        size_t p1 = first.find(' ') + 1;
        request.path = first.substr(p1, first.find(' ', p1) - p1);
        size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(pos, end - pos);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string key = line.substr(0, colon);
                std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers[key] = value;
            }
            pos = end + 2;
        }
        if (request.header("expect") == "100-continue") stream.write_all("HTTP/1.1 100 Continue\r\n\r\n");
        size_t length = request.headers.count("content-length") ? std::stoul(request.header("content-length")) : 0;
        std::string body = data.substr(header_end + 4);
        while (body.size() < length) {
            long n = stream.read(buf, sizeof buf);
            if (n <= 0) break;
            body.append(buf, size_t(n));
        }
        request.body = body;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(request);
            cv_.notify_all();
            cv_.wait(lock, [&] { return !held_; });
        }
        int status = status_;
        Page page{"application/json", "{}", {}, 0};
        {
            std::lock_guard lock(mutex_);
            if (auto it = pages_.find(request.path.substr(0, request.path.find('?'))); it != pages_.end()) {
                page = it->second;
                status = page.status;
            }
        }
        std::string answer = "HTTP/1.1 " + std::to_string(status) +
                             " Test\r\nContent-Length: " + std::to_string(page.body.size()) +
                             "\r\nContent-Type: " + page.content_type + "\r\n";
        for (const auto& header : page.headers) answer += header + "\r\n";
        stream.write_all(answer + "Connection: close\r\n\r\n" + page.body);
        finish(stream);
        std::lock_guard lock(mutex_);
        ++responses_;
        cv_.notify_all();
    }

    static void finish(Stream& stream) {
        if (stream.ssl) {
            SSL_shutdown(stream.ssl);
            SSL_free(stream.ssl);
        }
        ::close(stream.fd);
    }

    Mode mode_;
    SSL_CTX* ctx_ = nullptr;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> status_{200};
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    std::vector<HttpRequest> requests_;
    struct Page {
        std::string content_type;
        std::string body;
        std::vector<std::string> headers;
        int status;
    };
    std::map<std::string, Page> pages_;  // by path
    size_t responses_ = 0;
    std::vector<std::thread> connections_;
};

}  // namespace testing_support
