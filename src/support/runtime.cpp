#include "support/runtime.h"
#include "support/thread_name.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "support/setting_notice.h"
#include "support/utf8.h"

namespace support {

namespace {

constexpr unsigned kMaxWorkers = 1024;

// Decimal digits only, 1 to kMaxWorkers: "3abc", " 3", "+3" and "0" are not counts.
std::optional<unsigned> worker_count_from(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n == 0 || n > kMaxWorkers) return std::nullopt;
    return n;
}

}  // namespace

unsigned Runtime::default_worker_count() {
    unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const char* v = std::getenv("PELLORY_WORKER_THREADS");
    // A value that is not UTF-8 counts as unset.
    if (!v || !*v || !utf8::is_valid(v)) return processors;
    if (auto n = worker_count_from(v)) return *n;
    report_unreadable_setting("PELLORY_WORKER_THREADS", v, "a whole number from 1 to 1024",
                              "using " + std::to_string(processors) + ", one worker thread per processor");
    return processors;
}

Runtime::Runtime(unsigned worker_threads) : guard_(asio::make_work_guard(context_)) {
    unsigned n = worker_threads == 0 ? default_worker_count() : worker_threads;
    workers_.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        try {
            workers_.emplace_back([this] {
                name_this_thread("pellory-worker");
                context_.run();
            });
        } catch (const std::system_error& e) {
            // The workers started so far stop before the error leaves: a running thread
            // left to its destructor would end the process without the error.
            shutdown();
            throw std::runtime_error("cannot start worker thread " + std::to_string(i + 1) + " of " +
                                     std::to_string(n) + ": " + e.what());
        }
    }
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
    guard_.reset();
    context_.stop();
    for (auto& t : workers_) {
        if (t.joinable()) t.join();
    }
    workers_.clear();
}

}  // namespace support
