#include "support/thread_name.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace support {
namespace {

// A new thread inherits its creator's system name, so the system's name cannot tell a thread
// that was never named from its creator; this copy starts empty on every thread.
thread_local char t_name[64] = {};
thread_local std::size_t t_name_size = 0;

}  // namespace

void name_this_thread(std::string_view name) {
    std::string text(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), text.c_str());
    t_name_size = std::min(name.size(), sizeof t_name - 1);
    std::copy_n(name.data(), t_name_size, t_name);
    t_name[t_name_size] = '\0';
}

std::string_view current_thread_name() {
    if (t_name_size == 0) return "<unnamed>";
    return {t_name, t_name_size};
}

}  // namespace support
