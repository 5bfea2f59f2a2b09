#include "support/stderr_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <string>

#include "support/fatal.h"

namespace support {
namespace {

// Where last words go: the process-wide sink's descriptor once it exists, standard error before.
std::atomic<int> g_last_words_fd{STDERR_FILENO};
std::atomic<bool> g_last_words_socket{false};

// Last words wait this long for room, then give up: the process is about to end anyway.
constexpr int kLastWordsWaitMs = 1000;

long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool is_socket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A description of its own for the pipe or terminal behind `fd`, non-blocking; -1 for anything
// else, or when it cannot be opened (a pipe whose reader has gone: writes fail at once anyway).
int open_own_description(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    if (!S_ISFIFO(st.st_mode) && !::isatty(fd)) return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

std::string drop_note(uint64_t count) {
    return "[standard error was not read: " + std::to_string(count) + (count == 1 ? " line" : " lines") + " dropped]\n";
}

}  // namespace

StderrSink::StderrSink(int fd) : fd_(fd), out_(fd) {
    if (int own = open_own_description(fd); own >= 0) {
        out_ = own;
        kind_ = Kind::NonBlocking;
    } else if (is_socket(fd)) {
        kind_ = Kind::Socket;
    }
}

StderrSink::~StderrSink() {
    if (out_ != fd_) ::close(out_);
}

StderrSink& StderrSink::standard_error() {
    static StderrSink* sink = [] {
        auto* made = new StderrSink(STDERR_FILENO);  // lives as long as the process
        g_last_words_socket.store(made->kind_ == Kind::Socket);
        g_last_words_fd.store(made->out_);
        return made;
    }();
    return *sink;
}

long StderrSink::put(std::string_view bytes) {
    for (;;) {
        ssize_t n = kind_ == Kind::Socket ? ::send(out_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                          : ::write(out_, bytes.data(), bytes.size());
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void StderrSink::write_line(std::string_view line) {
    std::lock_guard lock(mutex_);
    // What is left of a line started earlier goes first; until it has gone, new lines are dropped.
    while (!rest_.empty()) {
        long n = put(rest_);
        if (n < 0) {
            rest_.clear();  // standard error is gone: nothing of it can be finished
            break;
        }
        if (n == 0) {
            ++pending_drops_;
            ++dropped_;
            return;
        }
        rest_.erase(0, static_cast<size_t>(n));
    }
    std::string note = pending_drops_ > 0 ? drop_note(pending_drops_) : std::string();
    std::string_view first = note.empty() ? line : std::string_view(note);
    long n = put(first);
    if (n < 0) return;  // a broken standard error loses the line, nothing else
    if (n == 0) {
        ++pending_drops_;
        ++dropped_;
        return;
    }
    pending_drops_ = 0;
    if (!note.empty()) {
        // The note has started: the line follows it, in whole or kept for later.
        rest_.assign(note, static_cast<size_t>(n));
        rest_.append(line);
    } else {
        rest_.assign(line.substr(static_cast<size_t>(n)));
    }
    while (!rest_.empty()) {
        long more = put(rest_);
        if (more <= 0) {
            if (more < 0) rest_.clear();
            return;
        }
        rest_.erase(0, static_cast<size_t>(more));
    }
}

uint64_t StderrSink::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void write_stderr(std::string_view text) {
    const int fd = g_last_words_fd.load();
    const bool socket = g_last_words_socket.load();
    const long deadline = monotonic_ms() + kLastWordsWaitMs;
    while (!text.empty()) {
        ssize_t n = socket ? ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                           : ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            long left = deadline - monotonic_ms();
            if (left <= 0) return;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left));
            continue;
        }
        return;
    }
}

}  // namespace support
