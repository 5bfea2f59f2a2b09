#pragma once
// A small asynchronous HTTP client over libcurl. Requests of every client run on one
// process-wide transfer thread (a curl multi handle), so no caller ever waits for the network;
// the completion runs on that thread and must stay short.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pellory_host::http {

struct Request {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent with POST
};

// How a client reaches its servers. The defaults are the transfer library's own (its proxy
// discovery from the environment applies, certificates are verified, no time-out).
struct ClientOptions {
    std::optional<std::string> http_proxy;
    std::optional<std::string> https_proxy;
    // When set, only the two proxies above are used: none when they are empty.
    bool proxies_from_options_only = false;
    bool accept_invalid_certs = false;
    long timeout_ms = 0;  // 0: none
};

// A request that could not be carried out (no connection, TLS failure, bad URL, ...).
struct TransportError {
    std::string message;
};

// The status code of the response, or why there was none.
using Outcome = std::variant<long, TransportError>;

class Client {
public:
    explicit Client(ClientOptions options = {});

    // Starts a POST; `done` runs once on the transfer thread when it completes.
    void post(Request request, std::function<void(Outcome)> done) const;

    // Carries out a POST on the calling thread (for threads of their own, never runtime workers).
    Outcome post_blocking(const Request& request) const;

    const ClientOptions& options() const { return options_; }

private:
    ClientOptions options_;
};

// A debug rendering of a transfer error: TransportError { message: "..." }.
std::string debug_text(const TransportError& error);

}  // namespace pellory_host::http
