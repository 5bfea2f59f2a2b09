#pragma once
// Minimal local form of the windowing layer's event loop (same interface), until the windowing
// layer's own header replaces it: a blocking queue of user events drained on the main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "support/channels.h"
#include "support/expected.h"
#include "windowing/event.h"

namespace kesh::event_loop {

class ControlFlow {
public:
    enum class Kind { Poll, Wait, Exit };
    static ControlFlow Poll() { return ControlFlow(Kind::Poll, 0); }
    static ControlFlow Wait() { return ControlFlow(Kind::Wait, 0); }
    static ControlFlow Exit(int32_t code) { return ControlFlow(Kind::Exit, code); }
    ControlFlow() = default;
    bool is_poll() const { return kind_ == Kind::Poll; }
    bool is_exit() const { return kind_ == Kind::Exit; }
    int32_t exit_code() const { return code_; }

private:
    ControlFlow(Kind k, int32_t c) : kind_(k), code_(c) {}
    Kind kind_ = Kind::Poll;
    int32_t code_ = 0;
};

template <class T>
struct EventLoopClosed {
    T event;
};

template <class T>
class EventLoopWindowTarget {};

template <class T>
class EventLoopProxy {
public:
    explicit EventLoopProxy(support::channel::Sender<T> s) : sender_(std::move(s)) {}
    support::Expected<void, EventLoopClosed<T>> send_event(T event) const {
        if (auto rejected = sender_.send(std::move(event)))
            return support::unexpected(EventLoopClosed<T>{std::move(rejected->value)});
        return {};
    }

private:
    support::channel::Sender<T> sender_;
};

template <class T>
class EventLoop {
public:
    using Callback = std::function<void(event::Event<T>, const EventLoopWindowTarget<T>&, ControlFlow&)>;

    static EventLoop create() { return EventLoop(); }
    EventLoopProxy<T> create_proxy() const { return EventLoopProxy<T>(state_->sender); }

    int32_t run_return(Callback cb) {
        ControlFlow flow;
        EventLoopWindowTarget<T> target;
        auto call = [&](event::Event<T> e) {
            ControlFlow copy = flow;
            cb(std::move(e), target, flow.is_exit() ? copy : flow);
        };
        call(event::NewEvents{event::start_cause::Init{}});
        while (!flow.is_exit()) {
            call(event::MainEventsCleared{});
            call(event::RedrawEventsCleared{});
            if (flow.is_exit()) break;
            auto value = state_->receiver.recv_blocking();
            if (!value) break;
            call(event::NewEvents{event::start_cause::Poll{}});
            call(event::Event<T>(event::UserEvent<T>{std::move(*value)}));
            while (!flow.is_exit()) {
                auto more = state_->receiver.try_recv();
                if (!more) break;
                call(event::Event<T>(event::UserEvent<T>{std::move(*more)}));
            }
        }
        call(event::LoopDestroyed{});
        return flow.is_exit() ? flow.exit_code() : 0;
    }

private:
    struct State {
        State() {
            auto [tx, rx] = support::channel::unbounded<T>();
            sender = std::move(tx);
            receiver = std::move(rx);
        }
        support::channel::Sender<T> sender;
        support::channel::Receiver<T> receiver;
    };
    EventLoop() : state_(std::make_shared<State>()) {}
    std::shared_ptr<State> state_;
};

}  // namespace kesh::event_loop
