#pragma once
// What limits a process runs with, and the processes it started, as /proc shows them; and room
// for this process's own descriptors.

#include <dirent.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

namespace e2e {

// The soft limit on the process's open descriptors; 0 when it cannot be read.
inline unsigned long soft_descriptor_limit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    // "Max open files            1024                 4096                 files"
    for (std::string line; std::getline(limits, line);)
        if (line.rfind("Max open files", 0) == 0) return std::stoul(line.substr(sizeof "Max open files" - 1));
    return 0;
}

// Raises this process's soft descriptor limit (which a host it starts inherits, and which its
// clients need one each of) to `wanted`; false when the hard limit is lower.
inline bool allow_descriptors(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < wanted) return false;
    if (limit.rlim_cur >= wanted) return true;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The processes that `pid` started, and those they started, that still run.
inline std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::vector<pid_t> pending{pid};
    while (!pending.empty()) {
        const std::string tasks = "/proc/" + std::to_string(pending.back()) + "/task";
        pending.pop_back();
        DIR* dir = ::opendir(tasks.c_str());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream children(tasks + "/" + entry->d_name + "/children");
            for (long child = 0; children >> child;) {
                found.push_back(static_cast<pid_t>(child));
                pending.push_back(static_cast<pid_t>(child));
            }
        }
        ::closedir(dir);
    }
    return found;
}

}  // namespace e2e
