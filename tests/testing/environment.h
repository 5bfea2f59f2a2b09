#pragma once
// Keeps test traffic on the loopback: no proxy from the environment.

#include <cstdlib>

namespace testing_support {

inline void clear_proxy_environment() {
    for (const char* name :
         {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"})
        ::unsetenv(name);
}

}  // namespace testing_support
