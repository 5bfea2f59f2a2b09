#include "overlay/mouse_tracking/pointer_task.h"

#include <asio/co_spawn.hpp>

#include "support/fatal_on_exception.h"

namespace pellory_host::mouse_tracking {

void start_pointer_task(const asio::any_io_executor& executor, std::string name, asio::awaitable<void> task,
                        std::source_location location) {
    asio::co_spawn(executor, std::move(task), support::FatalOnException(std::move(name), location));
}

}  // namespace pellory_host::mouse_tracking
