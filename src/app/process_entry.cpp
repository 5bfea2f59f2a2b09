#include "app/process_entry.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/fatal.h"

namespace pellory_host {
namespace {

// The main thread's guard range: the page-sized gap the kernel keeps below the stack's lowest
// address. Set once before the handlers are installed; read in the handler.
uintptr_t g_guard_start = 0;
uintptr_t g_guard_end = 0;

void on_fault(int signal, siginfo_t* info, void*) {
    auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (addr >= g_guard_start && addr < g_guard_end) {
        support::write_stderr("\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n");
        std::abort();
    }
    // Any other fault: the default action, taken when the faulting instruction runs again.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
}

bool is_default(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return false;
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

}  // namespace

void reopen_closed_standard_descriptors() {
    int opened = -1;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int got = -1;
        if (opened >= 0) got = ::dup(opened);
        if (got < 0) got = ::open("/dev/null", O_RDWR);
        if (got < 0) std::abort();
        if (got != fd) {  // lower descriptors are all open here, so this does not happen
            if (::dup2(got, fd) < 0) std::abort();
            ::close(got);
            got = fd;
        }
        opened = got;
    }
}

void ignore_sigpipe() {
    if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        support::write_stderr("fatal runtime error: failed to ignore SIGPIPE\n");
        std::abort();
    }
}

void install_stack_overflow_detection() {
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
        void* stack_addr = nullptr;
        size_t stack_size = 0;
        if (::pthread_attr_getstack(&attr, &stack_addr, &stack_size) == 0) {
            auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
            auto low = reinterpret_cast<uintptr_t>(stack_addr);
            g_guard_start = low - page;
            g_guard_end = low;
        }
        ::pthread_attr_destroy(&attr);
    }

    // The handlers run on an alternate stack: the faulting stack has no room left.
    size_t alt_size = static_cast<size_t>(SIGSTKSZ) + 64 * 1024;
    void* alt = ::mmap(nullptr, alt_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (alt == MAP_FAILED)
        support::fatal(std::string("failed to allocate an alternative signal stack: ") + std::strerror(errno));
    stack_t ss{};
    ss.ss_sp = alt;
    ss.ss_size = alt_size;
    if (::sigaltstack(&ss, nullptr) != 0) return;

    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS}) {
        if (is_default(signal)) ::sigaction(signal, &action, nullptr);
    }
}

void name_main_thread() { ::pthread_setname_np(::pthread_self(), "main"); }

void prepare_process() {
    reopen_closed_standard_descriptors();
    ignore_sigpipe();
    install_stack_overflow_detection();
    name_main_thread();
}

}  // namespace pellory_host
