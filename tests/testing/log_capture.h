#pragma once
// A logging layer for tests: keeps every record it receives.

#include <mutex>
#include <vector>

#include "support/log.h"

namespace testing_support {

class LogCapture : public support::log::Layer {
public:
    void on_record(const support::log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    std::vector<support::log::Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<support::log::Record> with_message(const std::string& message) {
        std::vector<support::log::Record> out;
        for (auto& r : records())
            if (r.message == message) out.push_back(r);
        return out;
    }

    // Installs a fresh capture as the only layer, everything enabled.
    static std::shared_ptr<LogCapture> install() {
        auto capture = std::make_shared<LogCapture>();
        support::log::install(nullptr, {capture});
        return capture;
    }

private:
    std::mutex mutex_;
    std::vector<support::log::Record> records_;
};

}  // namespace testing_support
