/*
 * Runs a line-based JSON conversation over a Unix socket. A reader thread splits the bytes into
 * lines, looks up each message's kind in a registry, and runs the handler there or queues it on
 * the main queue. Replies and unsolicited lines from any thread share one writer, which outlives
 * the channel for as long as a pending reply holds it. Starting and stopping go through a single
 * process-wide channel, and a present writer is what marks it open.
 */
#include "platform/macos/desktop/desktop_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/macos/desktop/desktop_kinds.h"
#include "platform/macos/dispatch/dispatch.h"
#include "support/fd_io.h"
#include "support/utf8.h"

namespace macos::desktop_channel {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, Registration> kinds;
};

Registry& registry() {
    static Registry* r = [] {
        auto* made = new Registry;
        // The built-in kinds are filled in on first use, before a caller can add its own, so a
        // later registration of the same kind replaces a built-in one and gets it back.
        for (auto& [kind, registration] : detail::desktop_kinds()) made->kinds[kind] = std::move(registration);
        return made;
    }();
    return *r;
}

// The socket's writing side, shared with every reply still to be sent.
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}

    bool write_line(const Json& line) {
        // Dumped without indentation, and line breaks inside texts are escaped, so a message never
        // spans lines. Invalid UTF-8 is replaced instead of throwing.
        std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        // Held for the whole send, so lines from different threads do not mix and the descriptor
        // cannot be closed halfway.
        std::lock_guard lock(mutex_);
        return fd_ >= 0 && support::fd_io::send_all(fd_, text);
    }
    void close() {
        std::lock_guard lock(mutex_);
        // Setting -1 makes later writes return false instead of reaching a descriptor number the
        // process may have reused.
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

private:
    std::mutex mutex_;
    int fd_;
};

struct Channel {
    std::mutex mutex;  // guards the fields below
    std::shared_ptr<Writer> writer;
    int fd = -1;
    std::thread reader;
};

Channel& channel() {
    static auto* c = new Channel;
    return *c;
}

Json reply_line(const Json& id, const Answer& answer) {
    Json line{{"kind", "reply"}, {"id", id}, {"ok", answer.ok}};
    if (answer.ok) {
        line["result"] = answer.result;
    } else {
        line["error"] = answer.error;
    }
    return line;
}

void handle_line(const std::shared_ptr<Writer>& writer, const std::string& text) {
    // With exceptions off, bad JSON yields a discarded value, which is no object and so fails
    // below with a null id.
    Json message = Json::parse(text, nullptr, false);
    Json id = message.is_object() && message.contains("id") ? message["id"] : Json(nullptr);
    auto fail = [&](std::string error) { writer->write_line(reply_line(id, Answer::failure(std::move(error)))); };
    if (!message.is_object()) return fail("a desktop message must be one JSON object on one line");
    auto kind = message.find("kind");
    if (kind == message.end() || !kind->is_string()) return fail("a desktop message needs a \"kind\" text");

    // Copied out under the lock and called after it is released, so a handler may itself register
    // handlers.
    Registration registration;
    {
        std::lock_guard lock(registry().mutex);
        auto it = registry().kinds.find(kind->get<std::string>());
        if (it != registry().kinds.end()) registration = it->second;
    }
    if (!registration.handler) return fail("no handler for desktop message kind \"" + kind->get<std::string>() + "\"");

    // Holds the writer and id by value, because the reply may be sent long after this function
    // returns.
    Reply reply = [writer, id](Answer answer) { writer->write_line(reply_line(id, answer)); };
    if (registration.delivery == Delivery::reader_thread) {
        registration.handler(message, std::move(reply));
        return;
    }
    // The reader does not wait for the main queue, so a later reader-thread message can be
    // answered first; the id tells the replies apart.
    dispatch_async(dispatch_get_main_queue(), [handler = std::move(registration.handler), message = std::move(message),
                                               reply = std::move(reply)] { handler(message, reply); });
}

// A desktop message longer than this is answered with an error and skipped to its line end.
constexpr size_t kMaxLine = 1024 * 1024;

// Reads lines until the test closes its end or `stop` shuts the socket down. Blocks while idle.
// Each byte is looked at once, and at most one line's worth is held.
void read_lines(int fd, std::shared_ptr<Writer> writer) {
    std::string buffer;
    size_t scanned = 0;     // bytes at the buffer's start known to hold no line end
    bool skipping = false;  // inside a line over the limit, dropped as it comes
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        // If 10 bytes without a line end were kept, the search resumes at byte 10, not 0.
        for (size_t end; (end = buffer.find('\n', std::max(start, scanned))) != std::string::npos; start = end + 1) {
            // The error goes out once, when the line's end finally arrives, however many chunks
            // were dropped before it.
            if (skipping || end - start > kMaxLine) {
                skipping = false;
                writer->write_line(reply_line(nullptr, Answer::failure("a desktop message must be at most " +
                                                                       std::to_string(kMaxLine) + " bytes")));
                continue;
            }
            std::string line = buffer.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank lines get no reply.
            if (!line.empty()) handle_line(writer, line);
        }
        buffer.erase(0, start);
        // What is left has no line end yet; once it passes the limit it is dropped, and the flag
        // remembers that the line is still running.
        if (skipping || buffer.size() > kMaxLine) {
            skipping = true;
            buffer.clear();
        }
        scanned = buffer.size();
    }
}

}  // namespace

Registration register_handler(const std::string& kind, Delivery delivery, Handler handler) {
    std::lock_guard lock(registry().mutex);
    Registration& slot = registry().kinds[kind];
    // A message already looked up keeps the handler it copied.
    return std::exchange(slot, Registration{delivery, std::move(handler)});
}

bool start(const std::string& path) {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    if (c.writer) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An equal size is refused too, leaving the zeroed array's last byte as terminator.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    path.copy(addr.sun_path, path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    c.fd = fd;
    c.writer = std::make_shared<Writer>(fd);
    // Sent before the reader starts and with the channel locked, so hello precedes every reply and
    // notification.
    c.writer->write_line(Json{{"kind", "hello"}, {"pid", ::getpid()}});
    c.reader = std::thread(read_lines, fd, c.writer);
    return true;
}

bool start_from_environment() {
    const char* path = std::getenv(kDesktopChannelVariable);
    if (!path || !*path || !support::utf8::is_valid(path)) return false;  // not UTF-8: unset
    return start(path);
}

void stop() {
    Channel& c = channel();
    std::shared_ptr<Writer> writer;
    std::thread reader;
    {
        std::lock_guard lock(c.mutex);
        if (!c.writer) return;
        ::shutdown(c.fd, SHUT_RDWR);
        // Emptying the writer marks the channel closed for the other calls.
        writer = std::move(c.writer);
        reader = std::move(c.reader);
        c.fd = -1;
    }
    // The shutdown ends the blocked read. Joining happens without the channel lock, since a
    // handler on the reader may call notify, which takes it. A reader-thread handler must not call
    // stop, as the thread would join itself.
    if (reader.joinable()) reader.join();
    // Closed only after the join, so the reader never reads from a reused descriptor number.
    writer->close();
}

bool is_open() {
    std::lock_guard lock(channel().mutex);
    return channel().writer != nullptr;
}

bool notify(const Json& line) {
    std::shared_ptr<Writer> writer;
    {
        std::lock_guard lock(channel().mutex);
        writer = channel().writer;
    }
    // Written outside the channel lock, so a slow send does not hold up other channel calls.
    return writer && writer->write_line(line);
}

}  // namespace macos::desktop_channel
