#pragma once
// The threads on which companion connections run. The server's own thread serves the listener,
// the routes and the page's long poll, and takes connections too; beside it, a few threads share
// the connections' reads and writes, which are most of the server's work under load (the kernel
// delivers each written message to its reader on the writing thread's time). Each new connection
// goes to the thread that serves the fewest, the server's own first: a lone client stays on the
// server's thread, with no hand-off between threads on its messages' way.

#include <asio/any_io_executor.hpp>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "bridges/document_api/server_thread.h"

namespace pellory_host::document_api::connection_threads {

inline constexpr const char* kThreadName = "doc-connection";

// Held for as long as a connection lives on its thread; releasing it frees the place.
class Seat {
public:
    explicit Seat(std::shared_ptr<std::atomic<size_t>> served) : served_(std::move(served)) { ++*served_; }
    ~Seat() { --*served_; }
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

private:
    std::shared_ptr<std::atomic<size_t>> served_;
};

struct Place {
    asio::any_io_executor executor;
    std::shared_ptr<Seat> seat;
};

class ConnectionThreads {
public:
    // Starts `extra` threads beside the server's own, whose executor is `server`.
    ConnectionThreads(asio::any_io_executor server, size_t extra);
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // A place for a new connection. Called by the listener only.
    Place take();

    // Stops the threads beside the server's own and waits for what runs on them to finish; what
    // is still queued there is destroyed with the object. The owner calls it before the server's
    // thread stops and its io_context goes: what runs on a connection thread posts to the server's
    // thread (a route's texts wake the router there), so it must not run once that io_context is
    // gone.
    void stop();

    // Threads beside the server's own for this machine: half its processors, one to four.
    static size_t default_extra();

private:
    struct Thread {
        asio::any_io_executor executor;
        std::shared_ptr<std::atomic<size_t>> served = std::make_shared<std::atomic<size_t>>(0);
    };
    std::vector<std::unique_ptr<server_thread::ServerThread>> running_;
    std::vector<Thread> threads_;  // the server's own first
};

}  // namespace pellory_host::document_api::connection_threads
