#pragma once
// Makes the process safe to run before any of the host's own code: standard descriptors,
// SIGPIPE, stack-overflow detection on the main thread, the main thread's name, room for as many
// descriptors as the system allows (support/descriptor_limit.h).

namespace pellory_host {

// Re-opens each closed standard descriptor (0, 1, 2) on /dev/null; aborts if it cannot.
void reopen_closed_standard_descriptors();
// SIGPIPE ignored for the whole process: writes to a closed pipe fail with EPIPE instead.
void ignore_sigpipe();
// Reports a fault in the main thread's stack guard as a stack overflow, then aborts.
void install_stack_overflow_detection();
void name_main_thread();

// All four, in this order, then raises the descriptor limit.
void prepare_process();

}  // namespace pellory_host
