#include "support/descriptor_limit.h"

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace support {
namespace {

// The soft limit the process was given, restored in each forked child; written once, before any
// fork.
rlim_t g_given_soft = RLIM_INFINITY;
rlim_t g_raised_soft = RLIM_INFINITY;
bool g_restore = false;
// The program that starts others with the given limit (kGivenLimitProgram), by its full path;
// empty when there is none beside the executable. Written once, before any spawn.
char g_given_limit_program[PATH_MAX] = "";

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

bool is_executable_file(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

// Looks for kGivenLimitProgram in the executable's folder.
void find_given_limit_program() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    std::string path(self, static_cast<std::size_t>(length));
    path.erase(path.rfind('/') + 1);
    path += kGivenLimitProgram;
    if (path.size() < sizeof g_given_limit_program && is_executable_file(path.c_str()))
        std::memcpy(g_given_limit_program, path.c_str(), path.size() + 1);
}

// Where posix_spawnp finds `file`: `file` itself when it names a path, else the first executable
// file of that name in the folders of PATH (the system's default folders when PATH is unset).
// Empty when there is none.
std::string program_on_path(const char* file) {
    if (std::strchr(file, '/')) return is_executable_file(file) ? file : "";
    const char* variable = ::getenv("PATH");
    std::string_view folders = variable ? variable : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty folder is the current one.
        std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
        candidate += '/';
        candidate += file;
        if (is_executable_file(candidate.c_str())) return candidate;
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

using SpawnFunction = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                              char* const[], char* const[]);

SpawnFunction c_library_spawn(const char* name) { return reinterpret_cast<SpawnFunction>(::dlsym(RTLD_NEXT, name)); }

// Starts `file` as the C library's posix_spawn (posix_spawnp when `search`) would, but through
// kGivenLimitProgram once the limit is raised, so that the program begins with the given one. A
// start that the helper cannot make (there is none, no such program, no memory for its arguments)
// is left to the C library's function.
int spawn_with_given_limit(bool search, pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    static const SpawnFunction plain = c_library_spawn("posix_spawn");
    static const SpawnFunction searching = c_library_spawn("posix_spawnp");
    const SpawnFunction spawn = search ? searching : plain;
    if (!spawn || !plain) return ENOSYS;
    if (g_restore && g_given_limit_program[0] != '\0') {
        try {
            const std::string program =
                search ? program_on_path(file) : std::string(is_executable_file(file) ? file : "");
            if (!program.empty()) {
                char soft[24];
                std::snprintf(soft, sizeof soft, "%llu", static_cast<unsigned long long>(g_given_soft));
                std::vector<char*> arguments{g_given_limit_program, soft, const_cast<char*>(program.c_str())};
                for (char* const* argument = argv; *argument; ++argument) arguments.push_back(*argument);
                arguments.push_back(nullptr);
                // A failed start leaves no process behind: the C library reaps a child whose
                // program did not start.
                if (plain(pid, g_given_limit_program, actions, attributes, arguments.data(), envp) == 0) return 0;
            }
        } catch (const std::bad_alloc&) {}
    }
    return spawn(pid, file, actions, attributes, argv, envp);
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
        find_given_limit_program();
        g_restore = true;
        ::pthread_atfork(nullptr, nullptr, restore_in_child);
    }
    return limits;
}

}  // namespace support

// The C library's spawn functions, as the rest of the process (the web engine's process launcher
// among it) calls them: the program they start begins with the soft limit this process was given.
// The executable exports them (CMakeLists.txt), so that they take the place of the C library's.
extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    return support::spawn_with_given_limit(false, pid, path, actions, attributes, argv, envp);
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    return support::spawn_with_given_limit(true, pid, file, actions, attributes, argv, envp);
}
