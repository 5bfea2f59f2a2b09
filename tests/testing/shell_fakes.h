#pragma once
// Stand-ins for tests of the shell: a page that keeps every line the shell sends it, and a main
// thread whose work waits until the test runs it.

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/app_core.h"
#include "shell/page_endpoint.h"

namespace testing_support {

class KeptPage final : public shell::PageEndpoint {
public:
    void start(const std::string&, OnLine) override {}
    bool send(const nlohmann::json& line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        return true;
    }
    bool send_text(std::string line) override { return send(nlohmann::json::parse(line, nullptr, false)); }
    void close() override {}

    std::vector<nlohmann::json> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> lines_;
};

// What the shell posts to the main thread waits here until run() (on the test's thread).
class QueuedMainThread {
public:
    // The poster for AppCore::set_poster; it must not outlive this.
    std::function<bool(shell::MainMessage)> poster() {
        return [this](shell::MainMessage message) {
            queue_.push_back(std::move(message));
            return true;
        };
    }
    // Runs what is queued, and what that queues, until nothing is left.
    void run() {
        while (!queue_.empty()) {
            auto queued = std::move(queue_);
            queue_.clear();
            for (auto& message : queued)
                if (message.run) message.run();
        }
    }

private:
    std::vector<shell::MainMessage> queue_;
};

}  // namespace testing_support
