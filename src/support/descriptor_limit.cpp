#include "support/descriptor_limit.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace support {
namespace {

// The soft limit the process was given, restored in each forked child; written once, before any
// fork.
rlim_t g_given_soft = RLIM_INFINITY;
rlim_t g_raised_soft = RLIM_INFINITY;
bool g_restore = false;

// Runs in a forked child, where only async-signal-safe calls may be made: setrlimit is one.
void restore_in_child() {
    if (!g_restore) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = g_given_soft;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

// The largest number of descriptors a process may have (fs.nr_open).
rlim_t system_largest() {
    std::ifstream in("/proc/sys/fs/nr_open");
    unsigned long long value = 0;
    if (in >> value && value > 0) return static_cast<rlim_t>(value);
    return 1024 * 1024;
}

// The processes that `pid` has started and that still run.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return children;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/children");
        for (long child = 0; in >> child;) children.push_back(static_cast<pid_t>(child));
    }
    ::closedir(dir);
    return children;
}

}  // namespace

void give_children_the_given_limit() {
    if (!g_restore) return;
    std::vector<pid_t> pending = children_of(::getpid());
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        rlimit limit{};
        if (::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit) == 0 && limit.rlim_cur == g_raised_soft &&
            g_given_soft <= limit.rlim_max) {
            limit.rlim_cur = g_given_soft;
            (void)::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr);
        }
        for (pid_t child : children_of(pid)) pending.push_back(child);
    }
}

DescriptorLimits raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
    DescriptorLimits limits{limit.rlim_cur, limit.rlim_cur};
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? system_largest() : limit.rlim_max;
    if (wanted <= limit.rlim_cur) return limits;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return limits;
    limits.now = wanted;
    g_given_soft = limits.given;
    g_raised_soft = wanted;
    if (!g_restore) {
        g_restore = true;
        ::pthread_atfork(nullptr, nullptr, restore_in_child);
    }
    return limits;
}

}  // namespace support
