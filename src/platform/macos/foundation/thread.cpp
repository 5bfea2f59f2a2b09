#include "platform/macos/foundation/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace macos {

// The main thread is the process's first thread, whose thread id equals the process id.
int pthread_main_np() { return ::syscall(SYS_gettid) == ::getpid() ? 1 : 0; }

bool NSThread::isMainThread() { return pthread_main_np() != 0; }

}  // namespace macos
