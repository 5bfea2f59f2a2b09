#pragma once
// A telemetry double that records every counter increment.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridges/document_api/telemetry.h"

namespace test_support {

struct CounterRecord {
    std::string name;
    double value;
    pellory_host::document_api::telemetry::Labels labels;
};

class Counters {
public:
    pellory_host::document_api::telemetry::Monitoring monitoring() {
        pellory_host::document_api::telemetry::Monitoring m;
        m.make_sink = [this] { return std::make_unique<Sink>(this); };
        m.open_guard = [this](const std::string& name) { return std::make_unique<Guard>(this, name); };
        return m;
    }
    std::vector<CounterRecord> all() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    void add(CounterRecord r) {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(r));
    }

private:
    class Sink : public pellory_host::document_api::telemetry::CounterSink {
    public:
        explicit Sink(Counters* owner) : owner_(owner) {}
        void increment_counter(const std::string& name, double value,
                               const pellory_host::document_api::telemetry::Labels& labels) override {
            owner_->add({name, value, labels});
        }

    private:
        Counters* owner_;
    };
    class Guard : public pellory_host::document_api::telemetry::OperationGuard {
    public:
        Guard(Counters* owner, std::string name) : owner_(owner), name_(std::move(name)) {
            owner_->add({name_ + "_attempts", 1.0, {}});
        }
        ~Guard() override { owner_->add({name_ + (failed_ ? "_failures" : "_successes"), 1.0, {}}); }
        void fail(const std::string& reason) override {
            failed_ = true;
            owner_->add({name_ + "_fail:" + reason, 1.0, {}});
        }

    private:
        Counters* owner_;
        std::string name_;
        bool failed_ = false;
    };

    mutable std::mutex mutex_;
    std::vector<CounterRecord> records_;
};

}  // namespace test_support
