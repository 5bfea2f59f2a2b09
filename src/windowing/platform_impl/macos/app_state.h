#pragma once
// The process-wide application state through which every part of the windowing layer hands
// its events to the application: the installed event handler, the control flow, the queue of
// events waiting for the end of the iteration, the redraw list and the waker.
//
// Four ways in: immediate delivery (Handler::handle_nonuser_event), the pending-event queue
// (AppState::queue_event, AppState::queue_events), the redraw list (AppState::queue_redraw,
// any thread), and the proxy channel of user events, which the end of each iteration drains.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/macos/core_foundation/run_loop.h"
#include "windowing/control_flow.h"
#include "windowing/event.h"

namespace kesh::platform_impl::platform {

using event::InternalEvent;
using event_loop::ControlFlow;

// A window whose scale factor changed, held by the wrapper until the change is delivered.
struct RetainedWindow {
    window::WindowId id;
    std::shared_ptr<void> hold;                            // keeps the AppKit window alive
    std::function<void(dpi::PointSize)> set_content_size;  // sends setContentSize:
};

struct DpiChangedProxy {
    RetainedWindow ns_window;
    dpi::PointSize suggested_size;  // the content size in points when the change was noticed
    double scale_factor = 1;        // the new factor
};

struct EventProxy {
    DpiChangedProxy dpi_changed;
};

struct StaticEvent {
    InternalEvent event;
};

// The form in which producers hand over their events.
using EventWrapper = std::variant<StaticEvent, EventProxy>;

std::string debug_string(const EventWrapper& wrapper);

// The installed adapter around the application's callback.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual std::string debug_string() const = 0;
    virtual void handle_nonuser_event(InternalEvent event, ControlFlow& control_flow) = 0;
    virtual void handle_user_events(ControlFlow& control_flow) = 0;
};

// The timer that keeps the main run loop awake (Poll) or wakes it at a deadline (WaitUntil).
class EventLoopWaker {
public:
    EventLoopWaker();
    ~EventLoopWaker();
    EventLoopWaker(const EventLoopWaker&) = delete;
    EventLoopWaker& operator=(const EventLoopWaker&) = delete;

    void start();
    void stop();
    void start_at(Instant deadline);
    macos::CFRunLoopTimerRef timer() const { return timer_; }

private:
    macos::CFRunLoopTimerRef timer_;
};

class Handler {
public:
    Handler();

    // Delivers at once, or drops the event when no handler is installed. A delivery asked for
    // from inside the callback waits until the running callback call has returned.
    void handle_nonuser_event(EventWrapper wrapper);
    // Drains the proxy channel into the callback (the end of the iteration, step 4).
    void handle_user_events();
    // The end of the loop asked for from inside the callback: LoopDestroyed and letting the
    // callback go wait until the running call has returned. Gives the exit code the control flow
    // holds now; none when not called from inside the callback.
    std::optional<int32_t> exit_inside_callback();

    void set_callback(std::unique_ptr<EventHandler> callback);
    std::unique_ptr<EventHandler> take_callback();

    std::pair<ControlFlow, ControlFlow> get_old_and_new_control_flow();
    ControlFlow control_flow();
    // Copies the control flow into the previous control flow and returns it.
    ControlFlow remember_control_flow();

    // The waker, locked while the result lives.
    struct LockedWaker {
        std::unique_lock<std::mutex> lock;
        EventLoopWaker& waker;
        EventLoopWaker* operator->() { return &waker; }
    };
    LockedWaker waker();

    void push_pending(EventWrapper wrapper);
    void push_pending(std::deque<EventWrapper> batch);
    std::deque<EventWrapper> take_pending();
    void push_redraw(window::WindowId id);
    std::vector<window::WindowId> take_redraws();
    std::optional<Instant> start_time();
    void set_start_time(Instant t);

    std::atomic<bool> ready{false};
    std::atomic<bool> in_callback{false};

private:
    void deliver_locked(EventWrapper wrapper);
    void drain_reentrant_locked();
    bool delivering_here() const;

    std::mutex control_flow_mutex_;
    ControlFlow control_flow_;
    std::mutex previous_mutex_;
    ControlFlow previous_control_flow_;
    std::mutex start_mutex_;
    std::optional<Instant> start_time_;
    std::mutex callback_mutex_;
    std::unique_ptr<EventHandler> callback_;
    std::atomic<std::thread::id> delivering_thread_{};
    std::deque<EventWrapper> reentrant_;     // touched only by the delivering thread
    bool exit_pending_ = false;              // the same
    std::unique_ptr<EventHandler> retired_;  // the callback let go at the end of a delivery
    std::mutex pending_mutex_;
    std::deque<EventWrapper> pending_;
    std::mutex redraw_mutex_;
    std::vector<window::WindowId> redraws_;
    std::mutex waker_mutex_;
    EventLoopWaker waker_;
};

// The process-wide state, created on first use (thread-safe).
Handler& HANDLER();

struct AppState {
    static void launched();
    static int32_t exit();
    static void queue_event(EventWrapper wrapper);
    static void queue_events(std::deque<EventWrapper> batch);
    static void queue_redraw(window::WindowId id);
    // The end-of-iteration step, run by the end observer before the main run loop waits.
    static void cleared();
    // The wake-up step, run by the begin observer after the main run loop woke.
    static void wakeup();
};

}  // namespace kesh::platform_impl::platform
