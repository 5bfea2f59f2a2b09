#pragma once
// What the document server reports through: a counter sink for its routing and worker
// counters, and a monitored operation around the certificate preparation. The application
// core supplies the real telemetry; without it, nothing is recorded.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pellory_host::document_api::telemetry {

using Labels = std::map<std::string, std::string>;

class CounterSink {
public:
    virtual ~CounterSink() = default;
    virtual void increment_counter(const std::string& name, double value, const Labels& labels) = 0;
};

// One run of a monitored operation: opening counts an attempt, fail() records a failed
// step, destruction counts the outcome.
class OperationGuard {
public:
    virtual ~OperationGuard() = default;
    virtual void fail(const std::string& reason) = 0;
};

struct Monitoring {
    std::function<std::unique_ptr<CounterSink>()> make_sink;
    std::function<std::unique_ptr<OperationGuard>(const std::string& name)> open_guard;

    std::unique_ptr<CounterSink> sink() const;
    std::unique_ptr<OperationGuard> guard(const std::string& name) const;
};

}  // namespace pellory_host::document_api::telemetry
