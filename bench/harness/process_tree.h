#pragma once
// What a process and the processes it started cost, read from /proc: CPU time and context
// switches summed over every thread, resident and peak resident memory. A web engine's helper
// processes (its web and network processes) are the host's descendants, grouped by name.

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench_harness {

inline std::string proc_path(pid_t pid, const std::string& rest) { return "/proc/" + std::to_string(pid) + "/" + rest; }

inline std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') out.emplace_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

inline std::string comm_of(pid_t pid) {
    std::string name;
    std::getline(std::ifstream(proc_path(pid, "comm")), name);
    return name;
}

inline pid_t parent_of(pid_t pid) {
    std::ifstream in(proc_path(pid, "stat"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// The process's descendants, at any depth.
inline std::vector<pid_t> descendants(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& name : entries("/proc")) {
        pid_t pid = std::stoi(name);
        children.emplace(parent_of(pid), pid);
    }
    std::vector<pid_t> out;
    std::vector<pid_t> next{root};
    while (!next.empty()) {
        pid_t p = next.back();
        next.pop_back();
        auto [from, to] = children.equal_range(p);
        for (auto it = from; it != to; ++it) {
            out.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return out;
}

struct Cost {
    double cpu_seconds = 0;
    uint64_t switches = 0;  // voluntary and involuntary
    Cost& operator+=(const Cost& o) {
        cpu_seconds += o.cpu_seconds;
        switches += o.switches;
        return *this;
    }
    Cost operator-(const Cost& o) const { return {cpu_seconds - o.cpu_seconds, switches - o.switches}; }
};

// Summed over the process's threads (those alive now; a thread that ended is not counted).
inline Cost cost_of(pid_t pid) {
    Cost c;
    const std::string tasks = proc_path(pid, "task");
    for (const auto& task : entries(tasks)) {
        std::ifstream sched(tasks + "/" + task + "/schedstat");
        uint64_t ns = 0;
        if (sched >> ns) c.cpu_seconds += static_cast<double>(ns) / 1e9;
        std::ifstream status(tasks + "/" + task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                c.switches += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return c;
}

// A process tree's cost by group: "host" for the root, else the descendant's name as the
// kernel keeps it ("WebKitWebProces", "WebKitNetworkP", ...).
using TreeCost = std::map<std::string, Cost>;

inline TreeCost tree_cost(pid_t root) {
    TreeCost out;
    out["host"] = cost_of(root);
    for (pid_t pid : descendants(root)) out[comm_of(pid)] += cost_of(pid);
    return out;
}

inline TreeCost operator-(const TreeCost& after, const TreeCost& before) {
    TreeCost out;
    for (const auto& [name, cost] : after) {
        auto it = before.find(name);
        out[name] = it == before.end() ? cost : cost - it->second;
    }
    return out;
}

inline long status_kib(pid_t pid, const std::string& field) {
    std::ifstream in(proc_path(pid, "status"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}
inline long rss_kib(pid_t pid) { return status_kib(pid, "VmRSS"); }
inline long peak_kib(pid_t pid) { return status_kib(pid, "VmHWM"); }
// Starts a new peak from the present resident size.
inline void reset_peak(pid_t pid) { std::ofstream(proc_path(pid, "clear_refs")) << "5"; }

// The root and its descendants, for memory figures summed over the tree.
inline std::vector<pid_t> tree_of(pid_t root) {
    auto out = descendants(root);
    out.insert(out.begin(), root);
    return out;
}

}  // namespace bench_harness
