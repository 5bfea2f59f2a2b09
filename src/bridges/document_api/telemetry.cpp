#include "bridges/document_api/telemetry.h"

namespace pellory_host::document_api::telemetry {
namespace {

class NullSink final : public CounterSink {
public:
    void increment_counter(const std::string&, double, const Labels&) override {}
};

class NullGuard final : public OperationGuard {
public:
    void fail(const std::string&) override {}
};

}  // namespace

std::unique_ptr<CounterSink> Monitoring::sink() const {
    if (make_sink) return make_sink();
    return std::make_unique<NullSink>();
}

std::unique_ptr<OperationGuard> Monitoring::guard(const std::string& name) const {
    if (open_guard) return open_guard(name);
    return std::make_unique<NullGuard>();
}

}  // namespace pellory_host::document_api::telemetry
