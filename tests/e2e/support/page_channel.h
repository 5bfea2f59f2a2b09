#pragma once
// The test's side of the page channel: it listens on a Unix socket (the path goes into the
// host's PELLORY_PAGE_CHANNEL), accepts one connection per webview and speaks the JSON-line
// protocol as a page would: reads "load" lines, sends invokes and awaits their answers, sends
// emits and reads the events the host sends.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/hang_guard.h"

namespace e2e {

class PageConnection {
public:
    using Duration = std::chrono::milliseconds;

    explicit PageConnection(int fd);
    ~PageConnection();
    PageConnection(const PageConnection&) = delete;
    PageConnection& operator=(const PageConnection&) = delete;

    // The next line from the host (skipping none); nullopt on timeout or when the host closed.
    std::optional<nlohmann::json> read(Duration timeout = kHangGuard);
    // The next line's text as the host wrote it, for a page that reads lines its own way (lines
    // kept by read_matching are not among them).
    std::optional<std::string> read_text(Duration timeout = kHangGuard);
    // The next line matching `pred`; lines that don't match are kept for later reads.
    std::optional<nlohmann::json> read_matching(const std::function<bool(const nlohmann::json&)>& pred,
                                                Duration timeout = kHangGuard);
    std::optional<nlohmann::json> read_load(Duration timeout = kHangGuard);
    // Waits for the first "load" line and returns its label, leaving the line to be read.
    std::optional<std::string> peek_label(Duration timeout = kHangGuard);
    std::optional<nlohmann::json> read_event(const std::string& event, Duration timeout = kHangGuard);
    // The start (at most `size` bytes) of what the host has sent and this side has not read yet,
    // waited for up to the timeout and left unread, for a page that is slow to read; nullopt when
    // nothing came in time or the host closed the connection.
    std::optional<std::string> peek(size_t size, Duration timeout = kHangGuard);

    // The label given by this webview's first "load" line (empty before read_load).
    const std::string& label() const { return label_; }

    bool send(const nlohmann::json& line);
    // One line of any text, as a faulty or hostile page would send it (the newline is added).
    bool send_text(std::string text);
    // Sends an invoke and returns its id.
    int64_t invoke(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                   const std::string& origin = "vellorane://localhost");
    // The answer line with this id ({"kind":"answer","id":..,"status":..,...}).
    std::optional<nlohmann::json> await_answer(int64_t id, Duration timeout = kHangGuard);
    // invoke + await_answer.
    std::optional<nlohmann::json> call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                                       Duration timeout = kHangGuard);
    bool emit(const std::string& event, nlohmann::json payload, const std::string& origin = "vellorane://localhost");

    // Requests an address of a custom scheme as the page's web view would, and waits for the
    // answer: status, headers in order and the body's bytes.
    struct Fetched {
        int status = 0;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string header(const std::string& name) const;
    };
    std::optional<Fetched> fetch(const std::string& uri, const std::string& method = "GET",
                                 const std::string& body = "", Duration timeout = kHangGuard);

private:
    std::optional<std::string> read_raw_line(std::chrono::steady_clock::time_point deadline);

    int fd_;
    std::string buffer_;
    size_t scanned_ = 0;  // bytes of buffer_ known to hold no newline
    bool eof_ = false;
    std::deque<nlohmann::json> kept_;
    std::string label_;
    int64_t next_id_ = 1;
};

class PageChannel {
public:
    using Duration = std::chrono::milliseconds;

    // Listens on a fresh socket path in the temporary directory.
    PageChannel();
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    const std::string& path() const { return path_; }
    // The next webview's connection, or nullptr on timeout.
    std::unique_ptr<PageConnection> accept(Duration timeout = kHangGuard);
    // Accepts connections until one's "load" line names `label` (others are kept for accept()).
    std::unique_ptr<PageConnection> accept_label(const std::string& label, Duration timeout = kHangGuard);

private:
    int fd_ = -1;
    std::string dir_;
    std::string path_;
    std::deque<std::unique_ptr<PageConnection>> kept_;
};

}  // namespace e2e
