#pragma once
// The completion of a task started detached (co_spawn): an exception that escapes the task is a
// fatal error naming the task, reported at the place where the task was started. Without it the
// task would end silently and take its work with it.

#include <exception>
#include <source_location>
#include <string>

namespace support {

class FatalOnException {
public:
    explicit FatalOnException(std::string task, std::source_location location = std::source_location::current())
        : task_(std::move(task)), location_(location) {}

    void operator()(std::exception_ptr error) const;

private:
    std::string task_;
    std::source_location location_;
};

}  // namespace support
