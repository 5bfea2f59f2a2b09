#pragma once
// The test's side of the desktop channel: it listens on a Unix socket (the path goes into the
// host's PELLORY_DESKTOP_CHANNEL), accepts the host's one connection and plays the user and the
// system: sends desktop messages and awaits their replies, and reads the lines the host sends
// of its own accord.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "e2e/support/hang_guard.h"

namespace e2e {

class DesktopConnection {
public:
    using Duration = std::chrono::milliseconds;

    explicit DesktopConnection(int fd);
    ~DesktopConnection();
    DesktopConnection(const DesktopConnection&) = delete;
    DesktopConnection& operator=(const DesktopConnection&) = delete;

    // The host's process id from its "hello" line (0 before `read_hello`).
    int64_t pid() const { return pid_; }
    bool read_hello(Duration timeout = kHangGuard);

    // The next line matching `pred`; lines that don't match are kept for later reads.
    std::optional<nlohmann::json> read_matching(const std::function<bool(const nlohmann::json&)>& pred,
                                                Duration timeout = kHangGuard);
    bool send_raw(const std::string& text);
    // Sends {"kind": kind, "id": <new id>, ...fields} and returns the id.
    int64_t send(const std::string& kind, nlohmann::json fields = nlohmann::json::object());
    // The reply line with this id ({"kind":"reply","id":..,"ok":..,"result"|"error":..}).
    std::optional<nlohmann::json> await_reply(const nlohmann::json& id, Duration timeout = kHangGuard);
    // send + await_reply.
    std::optional<nlohmann::json> call(const std::string& kind, nlohmann::json fields = nlohmann::json::object(),
                                       Duration timeout = kHangGuard);

    // A pointer event of the whole desktop at (x, y) in desktop points (see the host's
    // desktop_channel.h for the types); the reply.
    std::optional<nlohmann::json> pointer(const std::string& type, double x, double y,
                                          nlohmann::json extra = nlohmann::json::object());

private:
    std::optional<std::string> read_raw_line(std::chrono::steady_clock::time_point deadline);

    int fd_;
    std::string buffer_;
    bool eof_ = false;
    std::deque<nlohmann::json> kept_;
    int64_t pid_ = 0;
    int64_t next_id_ = 1;
};

class DesktopChannel {
public:
    using Duration = std::chrono::milliseconds;

    // Listens on a fresh socket path in the temporary directory.
    DesktopChannel();
    ~DesktopChannel();
    DesktopChannel(const DesktopChannel&) = delete;
    DesktopChannel& operator=(const DesktopChannel&) = delete;

    const std::string& path() const { return path_; }
    // The host's connection after its "hello" line, or nullptr on timeout.
    std::unique_ptr<DesktopConnection> accept(Duration timeout = kHangGuard);

private:
    int fd_ = -1;
    std::string dir_;
    std::string path_;
};

}  // namespace e2e
