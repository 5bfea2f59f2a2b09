#pragma once
// Starting the pointer pipeline's tasks. They run detached for the life of the process; an
// exception escaping one would stop pointer processing without a word, so it is a fatal error
// that names the task and where it was started.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <source_location>
#include <string>

namespace pellory_host::mouse_tracking {

void start_pointer_task(const asio::any_io_executor& executor, std::string name, asio::awaitable<void> task,
                        std::source_location location = std::source_location::current());

}  // namespace pellory_host::mouse_tracking
