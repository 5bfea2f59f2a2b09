#include "e2e/support/desktop_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "e2e/support/reading.h"
#include "support/fd_io.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using reading::remaining_ms;
using reading::wait_readable;

}  // namespace

DesktopConnection::DesktopConnection(int fd) : fd_(fd) {}
DesktopConnection::~DesktopConnection() { ::close(fd_); }

std::optional<std::string> DesktopConnection::read_raw_line(Clock::time_point deadline) {
    for (;;) {
        if (auto line = reading::take_line(buffer_)) return line;
        if (eof_ || !wait_readable(fd_, deadline)) return std::nullopt;
        char buf[4096];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof_ = true;
            continue;
        }
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

std::optional<nlohmann::json> DesktopConnection::read_matching(const std::function<bool(const nlohmann::json&)>& pred,
                                                               Duration timeout) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (pred(*it)) {
            nlohmann::json j = std::move(*it);
            kept_.erase(it);
            return j;
        }
    }
    auto deadline = Clock::now() + timeout;
    while (auto line = read_raw_line(deadline)) {
        nlohmann::json j = nlohmann::json::parse(*line, nullptr, false);
        if (j.is_discarded()) throw std::runtime_error("host sent a desktop line that is not JSON: " + *line);
        if (pred(j)) return j;
        kept_.push_back(std::move(j));
    }
    return std::nullopt;
}

bool DesktopConnection::read_hello(Duration timeout) {
    auto hello = read_matching([](const nlohmann::json& j) { return j.value("kind", "") == "hello"; }, timeout);
    if (!hello) return false;
    pid_ = hello->value("pid", int64_t{0});
    return true;
}

bool DesktopConnection::send_raw(const std::string& text) { return support::fd_io::send_all(fd_, text); }

int64_t DesktopConnection::send(const std::string& kind, nlohmann::json fields) {
    int64_t id = next_id_++;
    fields["kind"] = kind;
    fields["id"] = id;
    send_raw(fields.dump() + "\n");
    return id;
}

std::optional<nlohmann::json> DesktopConnection::await_reply(const nlohmann::json& id, Duration timeout) {
    return read_matching(
        [&](const nlohmann::json& j) { return j.value("kind", "") == "reply" && j.contains("id") && j["id"] == id; },
        timeout);
}

std::optional<nlohmann::json> DesktopConnection::call(const std::string& kind, nlohmann::json fields,
                                                      Duration timeout) {
    return await_reply(send(kind, std::move(fields)), timeout);
}

std::optional<nlohmann::json> DesktopConnection::pointer(const std::string& type, double x, double y,
                                                         nlohmann::json extra) {
    extra["type"] = type;
    extra["x"] = x;
    extra["y"] = y;
    return call("pointer", std::move(extra));
}

DesktopChannel::DesktopChannel() {
    char tmpl[] = "/tmp/pellory-desktop-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    path_ = dir_ + "/desktop.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
    path_.copy(addr.sun_path, path_.size());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0)
        throw std::runtime_error("cannot listen on " + path_);
}

DesktopChannel::~DesktopChannel() {
    ::close(fd_);
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
}

std::unique_ptr<DesktopConnection> DesktopChannel::accept(Duration timeout) {
    auto deadline = Clock::now() + timeout;
    if (!wait_readable(fd_, deadline)) return nullptr;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    auto c = std::make_unique<DesktopConnection>(fd);
    if (!c->read_hello(std::chrono::milliseconds(remaining_ms(deadline)))) return nullptr;
    return c;
}

}  // namespace e2e
