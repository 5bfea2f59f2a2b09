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

#include "support/descriptor_limit.h"
#include "support/fatal.h"
#include "support/give_back_memory.h"
#include "support/thread_name.h"

namespace pellory_host {
namespace {

// The main thread's guard range: one no-access page right below the lowest address its stack may
// grow to. Set once before the handlers are installed; read in the handler.
uintptr_t g_guard_start = 0;
uintptr_t g_guard_end = 0;

// The gap the kernel keeps between a stack and the mapping below it (its default, 256 pages).
constexpr uintptr_t kKernelStackGapPages = 256;

[[noreturn]] void stop(const char* what, int error) { support::fatal(std::string(what) + std::strerror(error)); }

void on_fault(int signal, siginfo_t* info, void*) {
    auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (addr >= g_guard_start && addr < g_guard_end) {
        // Nothing here allocates: the name is the thread's own copy, the writes go straight out.
        support::write_stderr("\nthread '");
        support::write_stderr(support::current_thread_name());
        support::write_stderr("' has overflowed its stack\nfatal runtime error: stack overflow\n");
        std::abort();
    }
    // Any other fault: the default action, taken when the faulting instruction runs again.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
}

// Maps the guard page below the main thread's stack. The stack's lowest address is where its
// size limit lets it grow to; the page below it is mapped without access, so a fault there is an
// overflow (the kernel lets a stack grow up to a mapping without access, but keeps its gap below
// any other). When that place is already taken, the stack may grow down to the mapping there
// (as with an unlimited stack size): the kernel's gap above that mapping stands in for the page.
void map_guard_page() {
    pthread_attr_t attr;
    if (int rc = ::pthread_getattr_np(::pthread_self(), &attr); rc != 0) stop("failed to allocate a guard page: ", rc);
    void* stack_addr = nullptr;
    size_t stack_size = 0;
    int rc = ::pthread_attr_getstack(&attr, &stack_addr, &stack_size);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) stop("failed to allocate a guard page: ", rc);

    auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto low = reinterpret_cast<uintptr_t>(stack_addr);
    auto* wanted = reinterpret_cast<void*>(low - page);
    void* got = ::mmap(wanted, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED && errno != EEXIST) stop("failed to allocate a guard page: ", errno);
    if (got != MAP_FAILED && got != wanted) {  // a kernel that takes the address as a hint only
        ::munmap(got, page);
        got = MAP_FAILED;
    }
    if (got == MAP_FAILED) {
        g_guard_start = low;
        g_guard_end = low + kKernelStackGapPages * page;
        return;
    }
    if (::mprotect(got, page, PROT_NONE) != 0) stop("failed to protect the guard page: ", errno);
    g_guard_start = low - page;
    g_guard_end = low;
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
    map_guard_page();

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

void name_main_thread() { support::name_this_thread("main"); }

void prepare_process() {
    reopen_closed_standard_descriptors();
    ignore_sigpipe();
    install_stack_overflow_detection();
    name_main_thread();
    (void)support::raise_descriptor_limit();
    support::map_large_blocks_apart();
}

}  // namespace pellory_host
