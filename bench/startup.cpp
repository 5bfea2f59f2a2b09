// Start-up of the host: time from starting the process to its event loop running (the main
// page connects from the set-up hook, which runs when the loop first reports ready), and the
// resident memory of the idle host right after.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Listener {
    std::string dir, path;
    int fd = -1;
    Listener() {
        char tmpl[] = "/tmp/pellory-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        path = dir + "/page.sock";
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path, path.size());
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, 4);
    }
    ~Listener() {
        ::close(fd);
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }
};

long rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

void BM_StartToEventLoopRunning(benchmark::State& state) {
    Listener listener;
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    env_strings.push_back("PELLORY_PAGE_CHANNEL=" + listener.path);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = PELLORY_HOST_BINARY;
    char* argv[] = {binary.data(), nullptr};
    long last_rss = 0;

    for (auto _ : state) {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) state.SkipWithError("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);

        pollfd p{listener.fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) {
            state.SkipWithError("the host's page never connected");
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        int page = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        char buf[4096];
        (void)::read(page, buf, sizeof buf);  // the "load" line
        auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        last_rss = rss_kib(pid);

        ::close(in[1]);  // end of standard input: the host shuts down
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(page);
    }
    state.counters["idle_rss_kib"] = static_cast<double>(last_rss);
}
BENCHMARK(BM_StartToEventLoopRunning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
