#pragma once
// The main dispatch queue: a serial FIFO queue whose steps the main run loop runs, one at a
// time and in submission order, when the main thread is back in its run loop.

#include <functional>

namespace macos {

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_function_t = void (*)(void* context);

dispatch_queue_t dispatch_get_main_queue();

// Submits the step and returns at once, from any thread (the main thread included).
void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);
// Submits the step and waits until it has run. From any thread but the main thread: there it
// would wait for itself, so it stops the program.
void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// The same with a closure in place of a block.
void dispatch_async(dispatch_queue_t queue, std::function<void()> block);
void dispatch_sync(dispatch_queue_t queue, std::function<void()> block);

}  // namespace macos
