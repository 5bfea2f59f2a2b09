#pragma once
// Waits parked outside an execution context's own queues (a channel's waiting receiver) are
// dropped when that context shuts down, as the context drops its queued handlers. Without it a
// coroutine suspended on a channel is never freed: the channel holds the coroutine's handler,
// and the coroutine's frame holds the receiver that holds the channel.

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>
#include <memory>
#include <mutex>
#include <vector>

namespace support::channel::detail {

// Something that may hold a wait that completes on an execution context.
class WaitHolder {
public:
    virtual ~WaitHolder() = default;
    // The context is shutting down: destroy, without completing, the waits that belong to it.
    virtual void abandon_waits(asio::execution_context& context) = 0;
};

// One per execution context: the holders that parked a wait there.
class WaitRegistry final : public asio::execution_context::service {
public:
    inline static asio::execution_context::id id;

    explicit WaitRegistry(asio::execution_context& context);

    void add(std::weak_ptr<WaitHolder> holder);

private:
    void shutdown() override;

    std::mutex mutex_;
    std::vector<std::weak_ptr<WaitHolder>> holders_;
    size_t next_prune_ = 64;
};

template <class Executor>
asio::execution_context& context_of(const Executor& executor) {
    if constexpr (asio::execution::is_executor<Executor>::value) {
        return asio::query(executor, asio::execution::context);
    } else {
        return executor.context();
    }
}

}  // namespace support::channel::detail
