#pragma once
// The asynchronous runtime: one io_context run by a pool of worker threads (one per online
// processor, or PELLORY_WORKER_THREADS), and a separate pool for blocking work.

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace support {

class Runtime {
public:
    // worker_threads 0: PELLORY_WORKER_THREADS if set to a positive number, else the processor count.
    explicit Runtime(unsigned worker_threads = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& context() { return context_; }
    asio::io_context::executor_type executor() { return context_.get_executor(); }
    // For blocking calls (reading standard input); never run such work on the workers.
    asio::thread_pool& blocking_pool() { return blocking_; }
    unsigned worker_count() const { return static_cast<unsigned>(workers_.size()); }

    // Stops the workers and joins them. Called by the destructor.
    void shutdown();

    static unsigned default_worker_count();

private:
    asio::io_context context_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    asio::thread_pool blocking_;
    std::vector<std::thread> workers_;
};

}  // namespace support
