#include "shell/page_link.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>

#include "support/fd_io.h"
#include "support/give_back_memory.h"
#include "support/grow_buffer.h"
#include "support/log.h"
#include "support/queued_cost.h"
#include "support/thread_name.h"

namespace shell {
namespace {

constexpr const char* kTarget = "shell::page_link";
// A page line longer than this is dropped with its connection: no page sends one. The longest a
// page sends is a companion client's largest frame (64 MiB) as the text of an event, where
// escaping at most doubles it.
constexpr size_t kMaxLine = 2 * 64 * 1024 * 1024 + 64 * 1024;
// Room the reader keeps between lines.
constexpr size_t kKeptRoom = 1024 * 1024;
constexpr auto kBriefWait = std::chrono::microseconds(50);
// Free room the reader asks for before each read; a large line's reads take all the room there is.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

std::unique_ptr<PageLink> PageLink::connect(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return nullptr;
    path.copy(addr.sun_path, path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PageLink>(new PageLink(fd));
}

PageLink::~PageLink() {
    close();
    {
        std::lock_guard lock(write_mutex_);
        stopping_ = true;
    }
    write_wake_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (reader_.joinable()) {
        if (reader_.get_id() == std::this_thread::get_id()) {
            reader_.detach();
        } else {
            reader_.join();
        }
    }
    ::close(fd_);
}

void PageLink::start(OnLine on_line) {
    reader_ = std::thread([this, on_line = std::move(on_line)] {
        support::name_this_thread("page-channel");
        read_loop(on_line);
    });
}

void PageLink::read_loop(OnLine on_line) {
    support::GrowBuffer buffer;
    size_t scanned = 0;  // bytes at the buffer's start already known to hold no line end
    // How many of the page's last reads in a row came within the brief wait: only after two is the
    // next one waited for briefly. A page that sends its lines in pairs (a call, then an event a
    // moment later) and then waits for the host costs no busy waiting after each pair, nor does
    // a page slower than the wait.
    int quick_run = 0;
    for (;;) {
        auto room = buffer.room(kReadChunk);
        if (room.empty()) {
            support::log::error(kTarget, "No memory for the page's line; closing the page's connection");
            ::shutdown(fd_, SHUT_RDWR);
            return;
        }
        // A page that answers quickly is waited for briefly before the thread sleeps: under load,
        // waking up again costs more than the wait.
        const auto waited_from = std::chrono::steady_clock::now();
        ssize_t n = ::recv(fd_, room.data(), room.size(), MSG_DONTWAIT);
        while (quick_run >= 2 && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
               std::chrono::steady_clock::now() - waited_from < kBriefWait)
            n = ::recv(fd_, room.data(), room.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) n = ::read(fd_, room.data(), room.size());
        quick_run = std::chrono::steady_clock::now() - waited_from < kBriefWait ? std::min(quick_run + 1, 2) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        buffer.grew(static_cast<size_t>(n));
        const std::string_view bytes = buffer.view();
        size_t start = 0;
        for (size_t nl; (nl = bytes.find('\n', std::max(start, scanned))) != std::string_view::npos; start = nl + 1) {
            on_line(bytes.substr(start, nl - start));
        }
        buffer.consume(start);
        scanned = buffer.size();
        // A large line's room goes back once the line is handled.
        buffer.shrink_to(kKeptRoom);
        if (buffer.size() > kMaxLine) {
            support::log::error(kTarget, "Page line too long; closing the page's connection");
            ::shutdown(fd_, SHUT_RDWR);
            return;
        }
    }
}

bool PageLink::send(const nlohmann::json& line) {
    return send_text(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool PageLink::send_text(std::string line) {
    line.reserve(line.size() + 1);  // exactly: a full buffer would double for the line feed
    line.push_back('\n');           // in place: a large answer is not copied once more
    size_t dropped_cost = 0;
    {
        std::lock_guard lock(write_mutex_);
        if (broken_) return false;
        if (waiting_.empty()) {
            // Nothing waits: the line goes out now, as far as the socket takes it without waiting.
            size_t sent = 0;
            while (sent < line.size()) {
                ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                broken_ = true;  // the page has gone
                return false;
            }
            if (sent == line.size()) return true;
            front_sent_ = sent;
            waiting_.push_back(std::move(line));
            if (!writer_.joinable()) {
                writer_ = std::thread([this] {
                    support::name_this_thread("page-writer");
                    write_loop();
                });
            }
            write_wake_.notify_one();
            return true;
        }
        // A line of any size joins the lines behind the one under way while they cost less than
        // the bound: a page that reads gets every line, the largest answers among them.
        if (waiting_cost_ < kMaxWaitingCost) {
            waiting_cost_ += support::queued_cost(line);
            waiting_.push_back(std::move(line));
            return true;  // the writer is busy with the front line and comes to this one
        }
        // The page does not read: it is dropped. The line the writer is busy with goes once its
        // write has failed; the others go now, and so does the memory they held.
        broken_ = true;
        dropped_cost = waiting_cost_;
        waiting_.resize(1);
        waiting_cost_ = 0;
        ::shutdown(fd_, SHUT_RDWR);
    }
    line = std::string();
    support::give_back_memory();
    support::log::error(kTarget, "The page does not read what the host sends; closing the page's connection",
                        {{"waiting_cost", dropped_cost}});
    return false;
}

void PageLink::write_loop() {
    std::unique_lock lock(write_mutex_);
    for (;;) {
        write_wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_ || broken_) break;
        // Others only add behind the front line while it is written without the lock.
        std::string_view rest = std::string_view(waiting_.front()).substr(front_sent_);
        lock.unlock();
        const bool sent = support::fd_io::send_all(fd_, rest);
        lock.lock();
        if (!sent) {
            broken_ = true;
            break;
        }
        waiting_.pop_front();
        front_sent_ = 0;
        if (!waiting_.empty()) waiting_cost_ -= support::queued_cost(waiting_.front());  // the next one is under way
    }
    const bool held = !waiting_.empty();
    std::deque<std::string>().swap(waiting_);
    waiting_cost_ = 0;
    if (held) {
        lock.unlock();
        support::give_back_memory();
    }
}

void PageLink::close() { ::shutdown(fd_, SHUT_RDWR); }

bool PageLink::gone() const {
    std::lock_guard lock(write_mutex_);
    return broken_;
}

}  // namespace shell
