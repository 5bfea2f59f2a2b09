#pragma once
// Collects log records for tests and lets a test wait for one without sleeping.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/log.h"

namespace test_support {

class LogCapture : public support::log::Layer, public std::enable_shared_from_this<LogCapture> {
public:
    static std::shared_ptr<LogCapture> install() {
        auto capture = std::make_shared<LogCapture>();
        support::log::install(nullptr, {capture});
        return capture;
    }
    ~LogCapture() override = default;

    void on_record(const support::log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        cv_.notify_all();
    }

    std::vector<support::log::Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    size_t count(const std::string& message) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& r : records_) n += r.message == message;
        return n;
    }
    // The first record with this message at or after index `from`, waiting up to 5 s.
    std::optional<support::log::Record> wait_for(const std::string& message, size_t min_count = 1) {
        std::unique_lock lock(mutex_);
        std::optional<support::log::Record> found;
        cv_.wait_for(lock, std::chrono::seconds(5), [&] {
            size_t n = 0;
            for (const auto& r : records_) {
                if (r.message == message && ++n == min_count) {
                    found = r;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static std::string field(const support::log::Record& record, const std::string& name) {
        for (const auto& [key, value] : record.fields)
            if (key == name) return value.is_string() ? value.get<std::string>() : value.dump();
        return "";
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<support::log::Record> records_;
};

}  // namespace test_support
