#pragma once
// Watches one run of a named operation: opening counts an attempt, a failed step sends one
// remote log record at once, dropping counts the outcome, the run count and the run's length.
// All through the guard's own sink. A guard belongs to the code that opened it.

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <concepts>
#include <sstream>
#include <string>
#include <system_error>

#include "app/monitoring/default_monitoring_subtle.h"
#include "support/expected.h"

namespace pellory_host::monitoring {

namespace detail {
template <class E>
std::string display_text(const E& error) {
    if constexpr (std::convertible_to<const E&, std::string_view>) {
        return std::string(std::string_view(error));
    } else if constexpr (std::same_as<E, std::error_code>) {
        return error.message();
    } else if constexpr (requires { error.what(); }) {
        return std::string(error.what());
    } else {
        std::ostringstream out;
        out << error;
        return out.str();
    }
}
}  // namespace detail

class MonitoringGuard {
public:
    MonitoringGuard(asio::any_io_executor executor, std::string name);
    // For tests: a guard over a given sink.
    MonitoringGuard(DefaultMonitoringSubtle subtle, std::string name);
    ~MonitoringGuard();
    MonitoringGuard(const MonitoringGuard&) = delete;
    MonitoringGuard& operator=(const MonitoringGuard&) = delete;

    // Returns the step's result unchanged; an error first fails the guard with
    // "<step>: <error text>".
    template <class T, class E>
    support::Expected<T, E> tap(std::string_view step, support::Expected<T, E> result) {
        if (!result.has_value()) fail(std::string(step) + ": " + detail::display_text(result.error()));
        return result;
    }

    // Marks the run failed and sends one remote log record with the reason.
    void fail(std::string reason);

    const std::string& status() const { return status_; }

private:
    std::string metric(std::string_view ending) const;

    DefaultMonitoringSubtle subtle_;
    std::string name_;
    std::chrono::steady_clock::time_point start_;
    Tags tags_;
    std::string status_;
};

}  // namespace pellory_host::monitoring
