#include "e2e/support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "e2e/support/reading.h"
#include "support/fd_io.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using reading::remaining_ms;

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The host sees a display only when the test gives it one: with the test's own display its pages
// would run in the web engine instead of on the test's page channel.
bool inherited_display(const std::string& name) { return name == "DISPLAY" || name == "WAYLAND_DISPLAY"; }

std::vector<std::string> child_environment(const HostOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool dropped =
            inherited_display(name) ||
            std::find(options.unset_env.begin(), options.unset_env.end(), name) != options.unset_env.end() ||
            std::any_of(options.env.begin(), options.env.end(), [&](const auto& kv) { return kv.first == name; });
        if (!dropped) env.push_back(std::move(entry));
    }
    for (const auto& [k, v] : options.env) env.push_back(k + "=" + v);
    return env;
}

}  // namespace

std::vector<std::string> host_cli_variables() {
    return {"TRANSPORT",
            "ENABLE_TRANSPORT_OPTIMIZATIONS",
            "BACKGROUND_WORKER_MODE",
            "CLICKTHROUGH_MODE",
            "BACKEND_ENVIRONMENT",
            "DEV_TOOLS_MODE",
            "SORVEL",
            "FEATURES"};
}

HostProcess::HostProcess(HostOptions options) {
    std::string binary = options.binary.empty() ? std::string(PELLORY_HOST_BINARY) : options.binary;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> args{binary};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (options.close_stdin) ::close(0);
        if (options.close_stdout) ::close(1);
        if (options.close_stderr) ::close(2);
        // The host starts with SIGPIPE's default action; the test's process ignores it.
        ::signal(SIGPIPE, SIG_DFL);
        if (options.address_space_limit) {
            rlimit limit{*options.address_space_limit, *options.address_space_limit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        if (options.descriptor_limit) {
            rlimit limit{options.descriptor_limit->first, options.descriptor_limit->second};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_fd_ = in[1];
    out_.fd = out[0];
    err_.fd = err[0];
    ::fcntl(out_.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(err_.fd, F_SETFL, O_NONBLOCK);
}

HostProcess::~HostProcess() {
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(pid_, &st, 0);
    }
    close_fd(stdin_fd_);
    close_fd(out_.fd);
    close_fd(err_.fd);
}

bool HostProcess::pump(Clock::time_point deadline) {
    pollfd fds[2];
    nfds_t n = 0;
    Stream* streams[2];
    for (Stream* s : {&out_, &err_}) {
        if (s->fd >= 0 && !s->eof) {
            fds[n] = pollfd{s->fd, POLLIN, 0};
            streams[n++] = s;
        }
    }
    if (n == 0) return false;
    int r = ::poll(fds, n, remaining_ms(deadline));
    if (r <= 0) return r < 0 && errno == EINTR;
    for (nfds_t i = 0; i < n; ++i) {
        if (!fds[i].revents) continue;
        char buf[4096];
        for (;;) {
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                streams[i]->buffer.append(buf, static_cast<size_t>(got));
                continue;
            }
            if (got == 0) streams[i]->eof = true;
            break;
        }
    }
    return true;
}

std::optional<std::string> HostProcess::read_line(Stream& s, Duration timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto line = reading::take_line(s.buffer)) return line;
        if (s.eof || s.fd < 0 || Clock::now() >= deadline) return std::nullopt;
        pump(deadline);
    }
}

std::optional<std::string> HostProcess::read_all(Stream& s, Duration timeout) {
    auto deadline = Clock::now() + timeout;
    while (!s.eof && s.fd >= 0) {
        if (Clock::now() >= deadline) return std::nullopt;
        pump(deadline);
    }
    return std::exchange(s.buffer, {});
}

std::optional<std::string> HostProcess::read_stdout_line(Duration t) { return read_line(out_, t); }
std::optional<std::string> HostProcess::read_stderr_line(Duration t) { return read_line(err_, t); }
std::optional<std::string> HostProcess::read_stderr_matching(const std::function<bool(const std::string&)>& pred,
                                                             Duration t) {
    const auto end = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < end) {
        auto line = read_line(err_, std::chrono::duration_cast<Duration>(end - std::chrono::steady_clock::now()));
        if (!line) return std::nullopt;
        if (pred(*line)) return line;
    }
    return std::nullopt;
}
std::optional<std::string> HostProcess::read_stdout_all(Duration t) { return read_all(out_, t); }
std::optional<std::string> HostProcess::read_stderr_all(Duration t) { return read_all(err_, t); }

bool HostProcess::write_stdin(std::string_view text) {
    if (stdin_fd_ < 0) return text.empty();
    return support::fd_io::write_all(stdin_fd_, text);
}

void HostProcess::close_stdin() { close_fd(stdin_fd_); }
void HostProcess::close_stdout() { close_fd(out_.fd); }
void HostProcess::close_stderr() { close_fd(err_.fd); }

std::optional<ExitStatus> HostProcess::wait(Duration timeout) {
    if (status_) return status_;
    auto deadline = Clock::now() + timeout;
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    for (;;) {
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            ExitStatus s;
            s.exited = WIFEXITED(st);
            s.code = s.exited ? WEXITSTATUS(st) : -1;
            s.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
            status_ = s;
            break;
        }
        if (Clock::now() >= deadline) break;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, remaining_ms(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // old kernels: no process descriptor
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return status_;
}

void HostProcess::kill(int signal) {
    if (!status_ && pid_ > 0) ::kill(pid_, signal);
}

}  // namespace e2e
