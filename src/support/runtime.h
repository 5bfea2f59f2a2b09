#pragma once
// The asynchronous runtime: one io_context run by a pool of worker threads (one per online
// processor, or PELLORY_WORKER_THREADS). Blocking work never runs on the workers: the one
// blocking reader, of standard input, has a thread of its own (stdio_api::start_bridge),
// because it may block for the life of the process and nothing may wait to join it.

#include <asio/cancellation_state.hpp>
#include <asio/io_context.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace support {

// Whether a coroutine's cancellation state has seen a cancellation of any kind.
inline bool cancelled(const asio::cancellation_state& cs) { return cs.cancelled() != asio::cancellation_type::none; }

class Runtime {
public:
    // worker_threads 0: PELLORY_WORKER_THREADS if set to a whole number from 1 to 1024, else the
    // processor count (a value that is set but not such a number is reported on standard error).
    // Throws std::runtime_error naming the worker that could not be started and the system's
    // reason; the workers started before it have stopped by then.
    explicit Runtime(unsigned worker_threads = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& context() { return context_; }
    asio::io_context::executor_type executor() { return context_.get_executor(); }
    unsigned worker_count() const { return static_cast<unsigned>(workers_.size()); }

    // Stops the workers and joins them. Called by the destructor.
    void shutdown();

    static unsigned default_worker_count();

private:
    asio::io_context context_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    std::vector<std::thread> workers_;
};

}  // namespace support
