#pragma once
// The event loop: created once on the main thread, it runs the application there and hands every
// event to one callback, one call at a time. Proxies carry user events to it from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/macos/core_foundation/run_loop.h"
#include "support/channels.h"
#include "support/expected.h"
#include "support/fatal.h"
#include "windowing/control_flow.h"
#include "windowing/event.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/event_loop.h"

namespace kesh::event_loop {

// A send_event that found the loop gone; gives back the event.
template <class T>
struct EventLoopClosed {
    T event;
};

// Handed by reference to the callback with every event; holds both ends of the proxy channel.
template <class T>
class EventLoopWindowTarget {
public:
    EventLoopWindowTarget() {
        auto [tx, rx] = support::channel::unbounded<T>();
        sender_ = std::move(tx);
        receiver_ = std::move(rx);
    }
    EventLoopWindowTarget(const EventLoopWindowTarget&) = delete;
    EventLoopWindowTarget& operator=(const EventLoopWindowTarget&) = delete;

    std::string debug_string() const { return "EventLoopWindowTarget { .. }"; }

    const support::channel::Sender<T>& sender() const { return sender_; }
    // Takes the next waiting user event without waiting (main thread).
    std::optional<T> try_recv() const { return receiver_.try_recv(); }

private:
    support::channel::Sender<T> sender_;
    mutable support::channel::Receiver<T> receiver_;
};

// A thread-safe handle that queues user events for the loop and wakes the main run loop.
template <class T>
class EventLoopProxy {
public:
    EventLoopProxy(support::channel::Sender<T> sender)
        : sender_(std::move(sender)), source_(platform_impl::platform::create_proxy_source()) {}
    // A copy is a new proxy: the same channel, a source of its own.
    EventLoopProxy(const EventLoopProxy& other) : EventLoopProxy(other.sender_) {}
    EventLoopProxy(EventLoopProxy&& other) noexcept
        : sender_(std::move(other.sender_)), source_(std::exchange(other.source_, nullptr)) {}
    EventLoopProxy& operator=(EventLoopProxy other) noexcept {
        std::swap(sender_, other.sender_);
        std::swap(source_, other.source_);
        return *this;
    }
    ~EventLoopProxy() {
        if (source_) macos::CFRelease(source_);
    }

    // Queues the event for the main thread; fails, giving the event back, once the loop is gone.
    // Never waits for the main thread.
    support::Expected<void, EventLoopClosed<T>> send_event(T event) const {
        if (auto result = sender_.send(std::move(event)); result.failed()) {
            return support::unexpected(EventLoopClosed<T>{std::move(result).error().value});
        }
        platform_impl::platform::signal_proxy_source(source_);
        return {};
    }

private:
    support::channel::Sender<T> sender_;
    macos::CFRunLoopSourceRef source_;
};

template <class T>
using Proxy = EventLoopProxy<T>;

namespace detail {

template <class T>
using CallbackFn = std::function<void(event::Event<T>, const EventLoopWindowTarget<T>&, ControlFlow&)>;

// The installed handler: the loop's callback (weakly) and the window target.
template <class T>
class EventLoopHandler final : public platform_impl::platform::EventHandler {
public:
    EventLoopHandler(std::weak_ptr<CallbackFn<T>> callback, std::shared_ptr<EventLoopWindowTarget<T>> target)
        : callback_(std::move(callback)), window_target_(std::move(target)) {}

    std::string debug_string() const override {
        return "EventLoopHandler { window_target: " + window_target_->debug_string() + " }";
    }

    void handle_nonuser_event(event::InternalEvent ev, ControlFlow& control_flow) override {
        auto callback = upgrade();
        auto converted = std::move(ev).template map_nonuser<T>();
        if (!converted) return;  // an internal event is never a user event
        call(*callback, std::move(*converted), control_flow);
    }

    void handle_user_events(ControlFlow& control_flow) override {
        auto callback = upgrade();
        while (auto value = window_target_->try_recv()) {
            call(*callback, event::Event<T>(event::UserEvent<T>{std::move(*value)}), control_flow);
        }
    }

private:
    std::shared_ptr<CallbackFn<T>> upgrade() const {
        auto callback = callback_.lock();
        if (!callback) {
            support::fatal(
                "Tried to dispatch an event, but the event loop that owned the event handler callback seems to "
                "be destroyed");
        }
        return callback;
    }

    // Once Exit is set, the callback gets a copy, so nothing it writes can undo the exit.
    void call(CallbackFn<T>& callback, event::Event<T> ev, ControlFlow& control_flow) {
        if (control_flow.is_exit()) {
            ControlFlow copy = ControlFlow::Exit(control_flow.exit_code());
            callback(std::move(ev), *window_target_, copy);
        } else {
            callback(std::move(ev), *window_target_, control_flow);
        }
    }

    std::weak_ptr<CallbackFn<T>> callback_;
    std::shared_ptr<EventLoopWindowTarget<T>> window_target_;
};

}  // namespace detail

template <class T>
class EventLoop {
public:
    using Callback = detail::CallbackFn<T>;

    // Main thread only; once per process.
    static EventLoop create() {
        auto panic_info = std::make_shared<platform_impl::platform::PanicInfo>();
        auto delegate = platform_impl::platform::create_event_loop_parts(panic_info);
        return EventLoop(std::make_shared<EventLoopWindowTarget<T>>(), std::move(panic_info), std::move(delegate));
    }

    EventLoop(EventLoop&&) noexcept = default;
    EventLoop& operator=(EventLoop&&) noexcept = default;

    EventLoopProxy<T> create_proxy() const { return EventLoopProxy<T>(window_target_->sender()); }

    const EventLoopWindowTarget<T>& window_target() const { return *window_target_; }

    // Runs the application on the main thread until the callback sets Exit; returns the exit code
    // after the callback received LoopDestroyed (0 unless the final flow is Exit).
    int32_t run_return(Callback cb) {
        using namespace platform_impl::platform;
        auto cell = std::make_shared<Callback>(std::move(cb));
        callback_ = cell;
        require_main_thread("run_return");
        std::weak_ptr<Callback> weak = cell;
        cell.reset();
        HANDLER().set_callback(std::make_unique<detail::EventLoopHandler<T>>(weak, window_target_));
        int32_t code = run_application();
        callback_.reset();
        return code;
    }

private:
    EventLoop(std::shared_ptr<EventLoopWindowTarget<T>> target, std::shared_ptr<platform_impl::platform::PanicInfo> p,
              objc::Strong<objc::Object> delegate)
        : window_target_(std::move(target)), panic_info_(std::move(p)), delegate_(std::move(delegate)) {}

    std::shared_ptr<EventLoopWindowTarget<T>> window_target_;
    std::shared_ptr<platform_impl::platform::PanicInfo> panic_info_;
    objc::Strong<objc::Object> delegate_;  // the application's delegate, which it does not own
    std::shared_ptr<Callback> callback_;
};

}  // namespace kesh::event_loop
