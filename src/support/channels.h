#pragma once
// Channels between tasks and threads: an unbounded FIFO queue, a bounded queue with try_send,
// a one-shot and a broadcast with one slot. A send never blocks and fails (giving the value
// back) only when the receiver is gone (or, bounded, full); its result must be looked at. A
// receive completes with nullopt once every sender is gone and nothing is left, or when its
// wait is cancelled. A closed or moved-from receiver receives nothing. A wait still parked when
// its execution context shuts down is dropped with the context's queued handlers.

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/execution_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "support/wait_registry.h"

namespace support::channel {

enum class SendError { Full, Closed };

// What a failed send gives back.
template <class T>
struct Rejected {
    SendError reason;
    T value;
};

// The outcome of a send: delivered, or the reason and the value given back. It has no
// conversion to bool on purpose: write `failed()` or `sent()`.
template <class T>
class [[nodiscard]] SendResult {
public:
    SendResult() = default;
    SendResult(Rejected<T> rejected) : rejected_(std::move(rejected)) {}

    bool sent() const { return !rejected_.has_value(); }
    bool failed() const { return rejected_.has_value(); }
    // Only when failed().
    const Rejected<T>& error() const& { return *rejected_; }
    Rejected<T>&& error() && { return std::move(*rejected_); }

private:
    std::optional<Rejected<T>> rejected_;
};

namespace detail {

// A receiver's wait: completes once, with a value or nullopt.
template <class T>
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void complete(std::optional<T> value) = 0;
};

template <class T, class Handler>
class HandlerWaiter final : public Waiter<T> {
public:
    explicit HandlerWaiter(Handler h) : handler_(std::move(h)) {}
    void complete(std::optional<T> value) override {
        auto ex = asio::get_associated_executor(handler_);
        asio::post(ex, [h = std::move(handler_), v = std::move(value)]() mutable { h(std::move(v)); });
    }

private:
    Handler handler_;
};

// Shared state of the FIFO channels. capacity 0 means unbounded.
template <class T>
class QueueState final : public WaitHolder, public std::enable_shared_from_this<QueueState<T>> {
public:
    explicit QueueState(size_t capacity) : capacity_(capacity) {}

    SendResult<T> send(T value) {
        std::unique_ptr<Waiter<T>> waiter;
        {
            std::lock_guard lock(mutex_);
            if (!receiver_alive_) return Rejected<T>{SendError::Closed, std::move(value)};
            if (waiter_) {
                waiter = std::move(waiter_);
            } else {
                if (capacity_ != 0 && items_.size() >= capacity_) return Rejected<T>{SendError::Full, std::move(value)};
                items_.push_back(std::move(value));
                cv_.notify_one();
                return {};
            }
        }
        waiter->complete(std::move(value));
        return {};
    }

    std::optional<T> try_recv() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    std::optional<T> recv_blocking(std::optional<std::chrono::steady_clock::duration> timeout) {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return !items_.empty() || senders_ == 0; };
        if (timeout) {
            cv_.wait_for(lock, *timeout, ready);
        } else {
            cv_.wait(lock, ready);
        }
        return pop_locked();
    }

    template <class Handler>
    void start_wait(Handler handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        std::unique_lock lock(mutex_);
        if (auto v = pop_locked(); v || senders_ == 0) {
            lock.unlock();
            HandlerWaiter<T, Handler>(std::move(handler)).complete(std::move(v));
            return;
        }
        if (slot.is_connected()) {
            std::weak_ptr<QueueState> weak = this->shared_from_this();
            slot.assign([weak](asio::cancellation_type) {
                if (auto self = weak.lock()) self->cancel_wait();
            });
        }
        auto& context = context_of(asio::get_associated_executor(handler));
        waiter_ = std::make_unique<HandlerWaiter<T, Handler>>(std::move(handler));
        if (&context != registered_with_) {
            registered_with_ = &context;
            asio::use_service<WaitRegistry>(context).add(this->weak_from_this());
        }
    }

    void cancel_wait() { finish_wait(); }

    void abandon_waits(asio::execution_context& context) override {
        std::unique_ptr<Waiter<T>> waiter;
        std::lock_guard lock(mutex_);
        if (registered_with_ != &context) return;
        registered_with_ = nullptr;
        waiter = std::move(waiter_);
        // The lock is released before the waiter (and whatever its handler owns) goes.
    }

    void add_sender() {
        std::lock_guard lock(mutex_);
        ++senders_;
    }
    void drop_sender() {
        bool last;
        {
            std::lock_guard lock(mutex_);
            last = --senders_ == 0;
            cv_.notify_all();
        }
        if (last) finish_wait();
    }
    void drop_receiver() {
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex_);
            receiver_alive_ = false;
            dropped.swap(items_);
        }
    }
    bool receiver_alive() const {
        std::lock_guard lock(mutex_);
        return receiver_alive_;
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    std::optional<T> pop_locked() {
        if (items_.empty()) return std::nullopt;
        T v = std::move(items_.front());
        items_.pop_front();
        return v;
    }
    void finish_wait() {
        std::unique_ptr<Waiter<T>> waiter;
        {
            std::lock_guard lock(mutex_);
            waiter = std::move(waiter_);
        }
        if (waiter) waiter->complete(std::nullopt);
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<T> items_;
    std::unique_ptr<Waiter<T>> waiter_;
    // The execution context whose shutdown drops the waiter (see wait_registry.h).
    asio::execution_context* registered_with_ = nullptr;
    size_t capacity_;
    size_t senders_ = 1;
    bool receiver_alive_ = true;
};

}  // namespace detail

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::QueueState<T>> s) : state_(std::move(s)) {}
    Sender(const Sender& o) : state_(o.state_) {
        if (state_) state_->add_sender();
    }
    Sender(Sender&& o) noexcept = default;
    Sender& operator=(Sender o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~Sender() {
        if (state_) state_->drop_sender();
    }

    // Unbounded: fails only when the receiver is gone. Bounded: also when full.
    SendResult<T> send(T value) const {
        if (!state_) return Rejected<T>{SendError::Closed, std::move(value)};
        return state_->send(std::move(value));
    }
    SendResult<T> try_send(T value) const { return send(std::move(value)); }
    bool is_closed() const { return !state_ || !state_->receiver_alive(); }
    explicit operator bool() const { return state_ != nullptr; }

private:
    std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::QueueState<T>> s) : state_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
        if (this != &o) {
            close();
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Completes with the next value, or nullopt once all senders are gone (or on cancellation,
    // or at once when this receiver is closed).
    template <class Token = asio::use_awaitable_t<>>
    auto async_recv(Token&& token = {}) {
        return asio::async_initiate<Token, void(std::optional<T>)>(
            [state = state_](auto handler) {
                if (state) {
                    state->start_wait(std::move(handler));
                } else {
                    detail::HandlerWaiter<T, decltype(handler)>(std::move(handler)).complete(std::nullopt);
                }
            },
            token);
    }
    asio::awaitable<std::optional<T>> recv() { co_return co_await async_recv(asio::use_awaitable); }

    std::optional<T> try_recv() { return state_ ? state_->try_recv() : std::nullopt; }
    // For plain threads: waits until a value arrives, the senders are gone or the timeout passes.
    std::optional<T> recv_blocking(std::optional<std::chrono::steady_clock::duration> timeout = std::nullopt) {
        return state_ ? state_->recv_blocking(timeout) : std::nullopt;
    }
    size_t size() const { return state_ ? state_->size() : 0; }
    void close() {
        if (state_) state_->drop_receiver();
        state_.reset();
    }

private:
    std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
    auto s = std::make_shared<detail::QueueState<T>>(0);
    return {Sender<T>(s), Receiver<T>(s)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(size_t capacity) {
    auto s = std::make_shared<detail::QueueState<T>>(capacity == 0 ? 1 : capacity);
    return {Sender<T>(s), Receiver<T>(s)};
}

// One value, once. The receiver gets nullopt when the sender is dropped without sending.
template <class T>
class OneshotSender {
public:
    OneshotSender() = default;
    explicit OneshotSender(Sender<T> s) : inner_(std::move(s)) {}
    SendResult<T> send(T value) && {
        Sender<T> s = std::move(inner_);
        return s.send(std::move(value));
    }
    bool is_closed() const { return inner_.is_closed(); }

private:
    Sender<T> inner_;
};

template <class T>
std::pair<OneshotSender<T>, Receiver<T>> oneshot() {
    auto [s, r] = bounded<T>(1);
    return {OneshotSender<T>(std::move(s)), std::move(r)};
}

// Broadcast with one slot: every subscriber sees the newest value sent after it subscribed
// (older unread values are replaced), and nullopt once every sender is gone.
template <class T>
class BroadcastState final : public detail::WaitHolder, public std::enable_shared_from_this<BroadcastState<T>> {
public:
    struct Sub {
        std::optional<T> slot;
        std::unique_ptr<detail::Waiter<T>> waiter;
        // The execution context whose shutdown drops the waiter (see wait_registry.h).
        asio::execution_context* registered_with = nullptr;
        bool alive = true;
    };

    size_t send(const T& value) {
        std::vector<std::unique_ptr<detail::Waiter<T>>> ready;
        size_t delivered = 0;
        {
            std::lock_guard lock(mutex_);
            for (auto& sub : subs_) {
                if (!sub->alive) continue;
                ++delivered;
                if (sub->waiter) {
                    ready.push_back(std::move(sub->waiter));
                } else {
                    sub->slot = value;
                }
            }
        }
        for (auto& w : ready) w->complete(value);
        return delivered;
    }

    std::shared_ptr<Sub> subscribe() {
        std::lock_guard lock(mutex_);
        auto sub = std::make_shared<Sub>();
        subs_.push_back(sub);
        return sub;
    }

    template <class Handler>
    void start_wait(std::shared_ptr<Sub> sub, Handler handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        std::unique_lock lock(mutex_);
        if (sub->slot || senders_ == 0) {
            std::optional<T> v = std::move(sub->slot);
            sub->slot.reset();
            lock.unlock();
            detail::HandlerWaiter<T, Handler>(std::move(handler)).complete(std::move(v));
            return;
        }
        if (slot.is_connected()) {
            std::weak_ptr<BroadcastState> weak = this->shared_from_this();
            std::weak_ptr<Sub> weak_sub = sub;
            slot.assign([weak, weak_sub](asio::cancellation_type) {
                auto self = weak.lock();
                auto s = weak_sub.lock();
                if (self && s) self->finish(*s);
            });
        }
        auto& context = detail::context_of(asio::get_associated_executor(handler));
        sub->waiter = std::make_unique<detail::HandlerWaiter<T, Handler>>(std::move(handler));
        if (&context != sub->registered_with) {
            sub->registered_with = &context;
            asio::use_service<detail::WaitRegistry>(context).add(this->weak_from_this());
        }
    }

    void abandon_waits(asio::execution_context& context) override {
        std::vector<std::unique_ptr<detail::Waiter<T>>> waiters;
        std::lock_guard lock(mutex_);
        for (auto& sub : subs_) {
            if (sub->registered_with != &context) continue;
            sub->registered_with = nullptr;
            if (sub->waiter) waiters.push_back(std::move(sub->waiter));
        }
        // The lock is released before the waiters (and whatever their handlers own) go.
    }

    void finish(Sub& sub) {
        std::unique_ptr<detail::Waiter<T>> w;
        {
            std::lock_guard lock(mutex_);
            w = std::move(sub.waiter);
        }
        if (w) w->complete(std::nullopt);
    }

    void unsubscribe(const std::shared_ptr<Sub>& sub) {
        std::lock_guard lock(mutex_);
        sub->alive = false;
        std::erase(subs_, sub);
    }

    void add_sender() {
        std::lock_guard lock(mutex_);
        ++senders_;
    }
    void drop_sender() {
        std::vector<std::shared_ptr<Sub>> subs;
        {
            std::lock_guard lock(mutex_);
            if (--senders_ != 0) return;
            subs = subs_;
        }
        for (auto& s : subs) finish(*s);
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Sub>> subs_;
    size_t senders_ = 1;
};

template <class T>
class BroadcastReceiver {
public:
    BroadcastReceiver(std::shared_ptr<BroadcastState<T>> state) : state_(std::move(state)), sub_(state_->subscribe()) {}
    BroadcastReceiver(BroadcastReceiver&&) noexcept = default;
    ~BroadcastReceiver() {
        if (state_) state_->unsubscribe(sub_);
    }

    template <class Token = asio::use_awaitable_t<>>
    auto async_recv(Token&& token = {}) {
        return asio::async_initiate<Token, void(std::optional<T>)>(
            [state = state_, sub = sub_](auto handler) { state->start_wait(sub, std::move(handler)); }, token);
    }
    asio::awaitable<std::optional<T>> recv() { co_return co_await async_recv(asio::use_awaitable); }

private:
    std::shared_ptr<BroadcastState<T>> state_;
    std::shared_ptr<typename BroadcastState<T>::Sub> sub_;
};

template <class T>
class BroadcastSender {
public:
    explicit BroadcastSender(std::shared_ptr<BroadcastState<T>> s) : state_(std::move(s)) {}
    BroadcastSender(const BroadcastSender& o) : state_(o.state_) {
        if (state_) state_->add_sender();
    }
    BroadcastSender(BroadcastSender&&) noexcept = default;
    BroadcastSender& operator=(BroadcastSender o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~BroadcastSender() {
        if (state_) state_->drop_sender();
    }

    // Fails (Closed) when no receiver is subscribed.
    SendResult<T> send(const T& value) const {
        if (!state_ || state_->send(value) == 0) return Rejected<T>{SendError::Closed, value};
        return {};
    }
    BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(state_); }

private:
    std::shared_ptr<BroadcastState<T>> state_;
};

template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> broadcast() {
    auto s = std::make_shared<BroadcastState<T>>();
    BroadcastSender<T> tx(s);
    BroadcastReceiver<T> rx(s);
    return {std::move(tx), std::move(rx)};
}

}  // namespace support::channel
