#pragma once
// What a process holds in memory, as /proc shows it: resident now and at its peak. Bounds that a
// test sets on the host's memory widen under AddressSanitizer, whose allocator keeps freed
// memory in quarantine and adds redzones and shadow memory of its own.

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/sanitizers.h"

namespace e2e {

using support::kAddressSanitized;

// A field of /proc/<pid>/status in MiB ("VmRSS": now, "VmHWM": the peak); nullopt when the
// process is gone.
inline std::optional<size_t> status_mib(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) != 0) continue;
        return std::stoull(line.substr(field.size() + 1)) / 1024;  // the kernel writes kB
    }
    return std::nullopt;
}
inline std::optional<size_t> resident_mib(pid_t pid) { return status_mib(pid, "VmRSS"); }
inline std::optional<size_t> peak_resident_mib(pid_t pid) { return status_mib(pid, "VmHWM"); }

// How many sockets a process has open (each holds kernel memory of its own).
inline size_t open_sockets(pid_t pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    size_t count = 0;
    if (DIR* dir = ::opendir(fds.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            char target[64] = {};
            if (::readlink((fds + entry->d_name).c_str(), target, sizeof target - 1) > 0 &&
                std::string_view(target).starts_with("socket:"))
                ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// A bound on the host's growth in MiB, widened for the sanitizer's allocator.
inline size_t growth_bound_mib(size_t mib) { return kAddressSanitized ? mib * 3 + 256 : mib; }

}  // namespace e2e
