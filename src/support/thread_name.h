#pragma once
// Names the calling thread after its job, as tools that list a process's threads show it, and
// keeps the name for the thread's own reports (a fatal error names the thread it happened on).

#include <string_view>

namespace support {

// The system's copy is cut to 15 bytes; the thread's own copy keeps up to 63.
void name_this_thread(std::string_view name);

// The name given by name_this_thread on this thread, or "<unnamed>". Allocates nothing and takes
// no lock, so a signal handler may read it.
std::string_view current_thread_name();

}  // namespace support
