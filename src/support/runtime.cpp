#include "support/runtime.h"
#include "support/thread_name.h"

#include <cstdlib>
#include <string>

namespace support {

unsigned Runtime::default_worker_count() {
    if (const char* v = std::getenv("PELLORY_WORKER_THREADS")) {
        try {
            long n = std::stol(v);
            if (n > 0 && n <= 1024) return static_cast<unsigned>(n);
        } catch (...) {}
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

Runtime::Runtime(unsigned worker_threads) : guard_(asio::make_work_guard(context_)) {
    unsigned n = worker_threads == 0 ? default_worker_count() : worker_threads;
    workers_.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        workers_.emplace_back([this] {
            name_this_thread("pellory-worker");
            context_.run();
        });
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
