#pragma once
// An asynchronous lock: a coroutine that waits for it suspends instead of blocking its
// thread. Waiters are served in arrival order.

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>

namespace pellory_host::document_api::async_mutex {

class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                mutex_ = std::exchange(other.mutex_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release() {
            if (mutex_) std::exchange(mutex_, nullptr)->unlock();
        }

    private:
        AsyncMutex* mutex_ = nullptr;
    };

    bool try_lock() {
        std::lock_guard lock(mutex_);
        if (locked_) return false;
        locked_ = true;
        return true;
    }

    void unlock() {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) {
                locked_ = false;
                return;
            }
            next = std::move(waiters_.front());  // ownership passes to the next waiter
            waiters_.pop_front();
        }
        next();
    }

    // Completes once the lock is held.
    template <class Token = asio::use_awaitable_t<>>
    auto async_lock(Token&& token = {}) {
        return asio::async_initiate<Token, void()>(
            [this](auto handler) {
                auto executor = asio::get_associated_executor(handler);
                std::unique_lock lock(mutex_);
                if (!locked_) {
                    locked_ = true;
                    lock.unlock();
                    asio::post(executor, std::move(handler));
                    return;
                }
                auto shared = std::make_shared<decltype(handler)>(std::move(handler));
                waiters_.push_back([executor, shared]() mutable { asio::post(executor, std::move(*shared)); });
            },
            token);
    }

    asio::awaitable<Guard> lock() {
        co_await async_lock(asio::use_awaitable);
        co_return Guard(this);
    }

private:
    std::mutex mutex_;
    bool locked_ = false;
    std::deque<std::function<void()>> waiters_;
};

// A value behind an asynchronous lock.
template <class T>
struct AsyncLocked {
    template <class... Args>
    explicit AsyncLocked(Args&&... args) : value(std::forward<Args>(args)...) {}
    AsyncMutex mutex;
    T value;
};

}  // namespace pellory_host::document_api::async_mutex
