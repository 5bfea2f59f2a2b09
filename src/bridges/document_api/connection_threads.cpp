/*
 * Spreads connections over the executors by the number of live seats on each.
 */
#include "bridges/document_api/connection_threads.h"

#include <algorithm>
#include <thread>

namespace pellory_host::document_api::connection_threads {

ConnectionThreads::ConnectionThreads(asio::any_io_executor server, size_t extra) {
    threads_.push_back(Thread{std::move(server)});
    for (size_t i = 0; i < extra; ++i) {
        running_.push_back(std::make_unique<server_thread::ServerThread>(kThreadName));
        threads_.push_back(Thread{running_.back()->executor()});
    }
}

// Among equal counts the first wins: 0, 0, 0 gives the server's thread, then 1, 0, 0 gives the
// next. The new Seat raises the count before the following call.
Place ConnectionThreads::take() {
    auto fewest = std::min_element(threads_.begin(), threads_.end(), [](const Thread& a, const Thread& b) {
        return a.served->load() < b.served->load();
    });
    return Place{fewest->executor, std::make_shared<Seat>(fewest->served)};
}

void ConnectionThreads::stop() {
    for (auto& thread : running_) thread->stop();
}

// An unknown processor count of 0 still gives one thread; 16 gives four.
size_t ConnectionThreads::default_extra() { return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4); }

}  // namespace pellory_host::document_api::connection_threads
