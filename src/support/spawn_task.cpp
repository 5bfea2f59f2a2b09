#include "support/spawn_task.h"

#include <asio/co_spawn.hpp>
#include <exception>

#include "support/fatal.h"

namespace support {
namespace {

std::string message_of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {}
    return "an exception of unknown type";
}

}  // namespace

void spawn_task(const asio::any_io_executor& executor, std::string name, asio::awaitable<void> task,
                std::source_location location) {
    asio::co_spawn(executor, std::move(task), [name = std::move(name), location](std::exception_ptr error) {
        if (error) fatal("task '" + name + "' failed: " + message_of(error), location);
    });
}

}  // namespace support
