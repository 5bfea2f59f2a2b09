#include "e2e/support/page_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "e2e/support/reading.h"
#include "support/base64.h"
#include "support/fd_io.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using reading::remaining_ms;
using reading::wait_readable;

}  // namespace

PageConnection::PageConnection(int fd) : fd_(fd) {}
PageConnection::~PageConnection() { ::close(fd_); }

std::optional<std::string> PageConnection::read_raw_line(Clock::time_point deadline) {
    for (;;) {
        if (auto line = reading::take_line(buffer_, scanned_)) return line;
        if (eof_ || !wait_readable(fd_, deadline)) return std::nullopt;
        char buf[65536];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof_ = true;
            continue;
        }
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

std::optional<std::string> PageConnection::read_text(Duration timeout) { return read_raw_line(Clock::now() + timeout); }

std::optional<nlohmann::json> PageConnection::read(Duration timeout) {
    return read_matching([](const nlohmann::json&) { return true; }, timeout);
}

std::optional<nlohmann::json> PageConnection::read_matching(const std::function<bool(const nlohmann::json&)>& pred,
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
        if (j.is_discarded()) throw std::runtime_error("host sent a line that is not JSON: " + *line);
        if (pred(j)) return j;
        kept_.push_back(std::move(j));
    }
    return std::nullopt;
}

std::optional<nlohmann::json> PageConnection::read_load(Duration timeout) {
    auto j = read_matching([](const nlohmann::json& j) { return j.value("kind", "") == "load"; }, timeout);
    if (j && label_.empty()) label_ = j->value("label", "");
    return j;
}

std::optional<std::string> PageConnection::peek_label(Duration timeout) {
    auto j = read_load(timeout);
    if (!j) return std::nullopt;
    kept_.push_front(*j);
    return label_;
}

std::optional<std::string> PageConnection::peek(size_t size, Duration timeout) {
    if (!buffer_.empty()) return buffer_.substr(0, size);
    const auto deadline = Clock::now() + timeout;
    std::string bytes(size, '\0');
    for (;;) {
        if (eof_ || !wait_readable(fd_, deadline)) return std::nullopt;
        ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), MSG_PEEK);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        bytes.resize(static_cast<size_t>(n));
        return bytes;
    }
}

std::optional<nlohmann::json> PageConnection::read_event(const std::string& event, Duration timeout) {
    return read_matching(
        [&](const nlohmann::json& j) { return j.value("kind", "") == "event" && j.value("event", "") == event; },
        timeout);
}

bool PageConnection::send(const nlohmann::json& line) { return support::fd_io::send_all(fd_, line.dump() + "\n"); }

bool PageConnection::send_text(std::string text) {
    text.push_back('\n');
    return support::fd_io::send_all(fd_, text);
}

int64_t PageConnection::invoke(const std::string& command, nlohmann::json args, const std::string& origin) {
    int64_t id = next_id_++;
    send({{"kind", "invoke"},
          {"id", id},
          {"label", label_},
          {"origin", origin},
          {"command", command},
          {"args", std::move(args)}});
    return id;
}

std::optional<nlohmann::json> PageConnection::await_answer(int64_t id, Duration timeout) {
    return read_matching(
        [&](const nlohmann::json& j) { return j.value("kind", "") == "answer" && j.contains("id") && j["id"] == id; },
        timeout);
}

std::optional<nlohmann::json> PageConnection::call(const std::string& command, nlohmann::json args, Duration timeout) {
    return await_answer(invoke(command, std::move(args)), timeout);
}

bool PageConnection::emit(const std::string& event, nlohmann::json payload, const std::string& origin) {
    return send(
        {{"kind", "emit"}, {"label", label_}, {"origin", origin}, {"event", event}, {"payload", std::move(payload)}});
}

std::string PageConnection::Fetched::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (k == name) return v;
    return {};
}

std::optional<PageConnection::Fetched> PageConnection::fetch(const std::string& uri, const std::string& method,
                                                             const std::string& body, Duration timeout) {
    int64_t id = next_id_++;
    send({{"kind", "fetch"}, {"id", id}, {"uri", uri}, {"method", method}, {"body", support::base64::encode(body)}});
    auto line = read_matching(
        [&](const nlohmann::json& j) { return j.value("kind", "") == "fetched" && j.contains("id") && j["id"] == id; },
        timeout);
    if (!line) return std::nullopt;
    Fetched out;
    out.status = line->value("status", 0);
    for (const auto& h : line->value("headers", nlohmann::json::array()))
        out.headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
    auto decoded = support::base64::decode(line->value("body", ""));
    if (!decoded) return std::nullopt;
    out.body = std::move(*decoded);
    return out;
}

PageChannel::PageChannel() {
    char tmpl[] = "/tmp/pellory-page-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    path_ = dir_ + "/page.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
    path_.copy(addr.sun_path, path_.size());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
        throw std::runtime_error("cannot listen on " + path_);
}

PageChannel::~PageChannel() {
    kept_.clear();
    ::close(fd_);
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
}

std::unique_ptr<PageConnection> PageChannel::accept(Duration timeout) {
    if (!kept_.empty()) {
        auto c = std::move(kept_.front());
        kept_.pop_front();
        return c;
    }
    if (!wait_readable(fd_, Clock::now() + timeout)) return nullptr;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PageConnection>(fd);
}

std::unique_ptr<PageConnection> PageChannel::accept_label(const std::string& label, Duration timeout) {
    auto deadline = Clock::now() + timeout;
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if ((*it)->label() == label) {
            auto c = std::move(*it);
            kept_.erase(it);
            return c;
        }
    }
    for (;;) {
        if (!wait_readable(fd_, deadline)) return nullptr;
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return nullptr;
        auto c = std::make_unique<PageConnection>(fd);
        if (!c->peek_label(std::chrono::milliseconds(remaining_ms(deadline)))) return nullptr;
        if (c->label() == label) return c;
        kept_.push_back(std::move(c));
    }
}

}  // namespace e2e
