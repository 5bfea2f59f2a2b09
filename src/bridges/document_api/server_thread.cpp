#include "bridges/document_api/server_thread.h"

#include <future>

#include "support/thread_name.h"

namespace pellory_host::document_api::server_thread {

// Concurrency hint 1: one thread runs the context, and asio takes its one-thread path.
ServerThread::ServerThread(const char* name)
    : context_(std::make_shared<asio::io_context>(1)), guard_(asio::make_work_guard(*context_)) {
    // The constructor returns once the thread bears its name: until then it would show its
    // creator's.
    std::promise<void> named;
    auto done = named.get_future();
    thread_ = std::thread([context = context_, name, &named] {
        support::name_this_thread(name);
        named.set_value();
        context->run();
    });
    done.wait();
}

ServerThread::~ServerThread() { stop(); }

void ServerThread::stop() {
    guard_.reset();
    context_->stop();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the thread holds the context until its run returns
    } else if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace pellory_host::document_api::server_thread
