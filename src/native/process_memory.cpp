#include "native/process_memory.h"

#include <cstdio>
#include <cstring>

// The figures come from the kernel's per-process status file:
//   resident size       VmRSS
//   peak resident size  VmHWM
//   footprint           RssAnon + VmSwap: the process's private (anonymous) memory, resident
//                       or swapped out. Like a physical footprint it leaves out file-backed
//                       pages that the system can drop and read back.
// The file gives kibibytes; the record holds bytes.

namespace native {
namespace {

bool read_field(const char* line, const char* name, std::uint64_t& out) {
    size_t len = std::strlen(name);
    if (std::strncmp(line, name, len) != 0 || line[len] != ':') return false;
    unsigned long long kib = 0;
    if (std::sscanf(line + len + 1, " %llu", &kib) != 1) return false;
    out = static_cast<std::uint64_t>(kib) * 1024;
    return true;
}

}  // namespace

std::int32_t read_process_memory_info(const char* status_path, std::uint64_t* record) {
    std::FILE* file = std::fopen(status_path, "re");
    if (!file) return 1;
    std::uint64_t rss = 0, hwm = 0, anon = 0, swap = 0;
    bool have_rss = false, have_hwm = false, have_anon = false;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        have_rss |= read_field(line, "VmRSS", rss);
        have_hwm |= read_field(line, "VmHWM", hwm);
        have_anon |= read_field(line, "RssAnon", anon);
        read_field(line, "VmSwap", swap);
    }
    std::fclose(file);
    if (!have_rss || !have_hwm || !have_anon) return 1;
    if (record) {
        record[0] = rss;
        record[1] = hwm;
        record[2] = anon + swap;
    }
    return 0;
}

}  // namespace native

extern "C" std::int32_t get_process_memory_info(std::uint64_t* record) {
    return native::read_process_memory_info("/proc/self/status", record);
}
