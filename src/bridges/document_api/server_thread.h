#pragma once
// The document server's own thread. The listener, the routes and the page's waiting long-poll
// calls run on one io_context that this one thread runs, with the connections placed on it (see
// connection_threads.h): a client's frame reaches the waiting call, and a page's text reaches
// its client's connection, with no hand-off between threads on the way. A connection thread is
// the same kind of thread under another name.

#include <asio/any_io_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <memory>
#include <optional>
#include <thread>

namespace pellory_host::document_api::server_thread {

inline constexpr const char* kThreadName = "doc-server";

class ServerThread {
public:
    // Starts the thread under that name; it runs until the object is destroyed.
    explicit ServerThread(const char* name = kThreadName);
    // Stops the io_context and joins the thread (from the thread itself: lets it finish alone).
    // The io_context itself stays until the object is destroyed, so what is still queued on it
    // can be posted to and is destroyed with it. A second call does nothing.
    void stop();
    // Stops the thread as `stop` does.
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    asio::any_io_executor executor() const { return context_->get_executor(); }

private:
    std::shared_ptr<asio::io_context> context_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    std::thread thread_;
};

}  // namespace pellory_host::document_api::server_thread
