#pragma once
// Starts the built host binary as its parent process would: chosen arguments and environment,
// pipes on its standard streams (any of which may be closed instead), line reads with a
// timeout, and an exit status with a timeout. The process is killed when the object goes.

#include <sys/types.h>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/support/hang_guard.h"

namespace e2e {

struct HostOptions {
    std::vector<std::string> args;                         // after argv[0]
    std::vector<std::pair<std::string, std::string>> env;  // set (over the inherited ones)
    std::vector<std::string> unset_env;                    // removed from the inherited ones
    bool close_stdin = false;                              // the child starts with descriptor 0 closed
    bool close_stdout = false;                             // ... descriptor 1 closed
    bool close_stderr = false;                             // ... descriptor 2 closed
    std::string binary;                                    // empty: PELLORY_HOST_BINARY
    std::optional<unsigned long> address_space_limit;      // RLIMIT_AS of the child, in bytes
    // RLIMIT_NOFILE of the child: its soft and hard limits.
    std::optional<std::pair<unsigned long, unsigned long>> descriptor_limit;
};

// The command-line variables the host reads; unset them for a run that must see none.
std::vector<std::string> host_cli_variables();

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = -1;        // exit code when exited
    int signal = 0;       // signal number otherwise
};

class HostProcess {
public:
    using Duration = std::chrono::milliseconds;

    explicit HostProcess(HostOptions options);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line (without its line feed); nullopt on timeout or at end of stream.
    std::optional<std::string> read_stdout_line(Duration timeout = kHangGuard);
    std::optional<std::string> read_stderr_line(Duration timeout = kHangGuard);
    // The first standard-error line for which `pred` holds, skipping the others; nullopt when
    // none came within the timeout or the stream ended.
    std::optional<std::string> read_stderr_matching(const std::function<bool(const std::string&)>& pred,
                                                    Duration timeout = kHangGuard);
    // Everything until the stream ends; nullopt if it has not ended within the timeout.
    std::optional<std::string> read_stdout_all(Duration timeout = kHangGuard);
    std::optional<std::string> read_stderr_all(Duration timeout = kHangGuard);

    bool write_stdin(std::string_view text);
    void close_stdin();
    void close_stdout();  // the parent stops reading: the host's next write meets a broken pipe
    void close_stderr();

    // The exit status, or nullopt if the process is still running after the timeout.
    std::optional<ExitStatus> wait(Duration timeout = kHangGuard);
    void kill(int signal);

private:
    struct Stream {
        int fd = -1;
        std::string buffer;
        bool eof = false;
    };
    std::optional<std::string> read_line(Stream& s, Duration timeout);
    std::optional<std::string> read_all(Stream& s, Duration timeout);
    // Reads whatever is available on both output streams, waiting at most until the deadline.
    bool pump(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    Stream out_;
    Stream err_;
    std::optional<ExitStatus> status_;
};

}  // namespace e2e
