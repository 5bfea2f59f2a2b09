#pragma once
// The one way to start a task: a coroutine run detached on an executor, which nothing waits for.
// A task does not outlive its own failure: an exception that escapes it is a fatal error naming
// the task, reported at the place where the task was started. Without that it would end without a
// word and take its work with it. An error that a task handles (a client gone, a wait cancelled)
// ends it normally instead.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <source_location>
#include <string>

namespace support {

void spawn_task(const asio::any_io_executor& executor, std::string name, asio::awaitable<void> task,
                std::source_location location = std::source_location::current());

}  // namespace support
