#pragma once
// A logging layer for tests: keeps every record it receives and lets a test wait for one
// without sleeping.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/log.h"

namespace testing_support {

class LogCapture : public support::log::Layer {
public:
    // Installs a fresh capture as the only layer, everything enabled.
    static std::shared_ptr<LogCapture> install() {
        auto capture = std::make_shared<LogCapture>();
        support::log::install(nullptr, {capture});
        return capture;
    }

    void on_record(const support::log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        cv_.notify_all();
    }

    std::vector<support::log::Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<support::log::Record> with_message(const std::string& message) const {
        std::vector<support::log::Record> out;
        for (auto& r : records())
            if (r.message == message) out.push_back(r);
        return out;
    }
    size_t count(const std::string& message) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& r : records_) n += r.message == message;
        return n;
    }
    // The `min_count`-th record with this message, waiting up to 5 s for it.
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

    // A field's value as text: strings as they are, anything else as JSON; empty when absent.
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

}  // namespace testing_support
