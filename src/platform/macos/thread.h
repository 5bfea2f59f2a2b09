#pragma once
// Which thread is the process's main thread.

namespace macos {

// Non-zero on the main thread.
int pthread_main_np();

struct NSThread {
    static bool isMainThread();
};

}  // namespace macos
