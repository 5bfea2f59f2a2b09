#pragma once
// The asynchronous runtime the shell starts all its tasks on (command tasks, scheme handler
// tasks, event forwarding). The application hands it over once, before anything starts a task.

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <utility>

namespace shell::async_runtime {

using Executor = asio::io_context::executor_type;

void set(Executor executor);
// The runtime's executor; a fatal error when none was handed over.
Executor handle();

// Starts `work` on the runtime.
template <class F>
void spawn(F&& work) {
    asio::post(handle(), std::forward<F>(work));
}

}  // namespace shell::async_runtime
