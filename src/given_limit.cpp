// pellory-given-limit: the host's way of starting a program with the soft limit on open
// descriptors that the host itself was given, which it raised for its clients
// (support/descriptor_limit.h). It runs as the first program of the new process, sets the limit
// and becomes the program asked for:
//   pellory-given-limit SOFT PATH ARGV0 ARGS...
// It opens nothing and changes nothing else, so the descriptors, signal mask and everything else
// the spawn set up reach the program as they were. A file that is no executable format runs under
// /bin/sh, as the host's libraries do with a script.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOFT PATH [ARGV0 ARGS...]\n", argc > 0 ? argv[0] : "pellory-given-limit");
        return 127;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long soft = std::strtoull(argv[1], &end, 10);
    rlimit limit{};
    if (errno == 0 && end != argv[1] && *end == '\0' && ::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
        soft <= limit.rlim_max) {
        limit.rlim_cur = static_cast<rlim_t>(soft);
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
    char* const path = argv[2];
    ::execve(path, argv + 3, environ);
    if (errno == ENOEXEC && argc > 3) {
        // The shell in place of ARGV0, with the script and its arguments after it.
        argv[2] = const_cast<char*>("/bin/sh");
        argv[3] = path;
        ::execve(argv[2], argv + 2, environ);
        argv[2] = path;
    }
    std::fprintf(stderr, "pellory-given-limit: cannot run %s: %s\n", path, std::strerror(errno));
    return 127;
}
