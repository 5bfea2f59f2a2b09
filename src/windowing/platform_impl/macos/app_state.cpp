#include "windowing/platform_impl/macos/app_state.h"

#include <cfloat>
#include <chrono>

#include "platform/macos/appkit/application.h"
#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"
#include "support/log.h"
#include "windowing/util/debug_layout.h"

namespace kesh::platform_impl::platform {
namespace {

void waker_callout(macos::CFRunLoopTimerRef, void*) {}

std::mutex g_handler_mutex;
std::atomic<Handler*> g_handler{nullptr};

// Stops the application's run: stop: takes effect once run notices it, which the posted
// application-defined event makes happen at once.
void post_dummy_event() {
    auto* app = macos::NSApplication::sharedApplication();
    macos::NSAutoreleasePool pool;
    app->stop(nullptr);
    macos::exception_trap([&] {
        auto event =
            macos::NSEvent::otherEventWithType(macos::NSEventTypeApplicationDefined, {0, 0}, 0, 0, 0, nullptr, 0, 0, 0);
        app->postEvent(event, true);
    });
}

event::NewEventsCause cause_for(const ControlFlow& flow, Instant start) {
    switch (flow.kind()) {
        case ControlFlow::Kind::Poll:
        case ControlFlow::Kind::Exit:
            return event::start_cause::Poll{};
        case ControlFlow::Kind::Wait:
            return event::start_cause::WaitCancelled{start, std::nullopt};
        case ControlFlow::Kind::WaitUntil: {
            Instant t = flow.deadline();
            if (kesh::now() >= t) return event::start_cause::ResumeTimeReached{start, t};
            return event::start_cause::WaitCancelled{start, t};
        }
    }
    return event::start_cause::Poll{};
}

bool is_loop_destroyed(const EventWrapper& wrapper) {
    auto* st = std::get_if<StaticEvent>(&wrapper);
    return st && st->event.is<event::LoopDestroyed>();
}

// Marks a batch of the layer (launch, wake-up, end of iteration, exit) for its duration.
struct InCallback {
    explicit InCallback(Handler& h) : handler(h) { handler.in_callback.store(true); }
    ~InCallback() { handler.in_callback.store(false); }
    Handler& handler;
};

}  // namespace

// ---- EventLoopWaker ----

EventLoopWaker::EventLoopWaker() {
    timer_ = macos::CFRunLoopTimerCreate(macos::kCFAllocatorDefault, DBL_MAX, 1e-7, 0, 0, waker_callout, nullptr);
    macos::CFRunLoopAddTimer(macos::CFRunLoopGetMain(), timer_, macos::kCFRunLoopCommonModes);
}

EventLoopWaker::~EventLoopWaker() {
    macos::CFRunLoopTimerInvalidate(timer_);
    macos::CFRunLoopRemoveTimer(macos::CFRunLoopGetMain(), timer_, macos::kCFRunLoopCommonModes);
    macos::CFRelease(timer_);
}

void EventLoopWaker::start() { macos::CFRunLoopTimerSetNextFireDate(timer_, -DBL_MAX); }

void EventLoopWaker::stop() { macos::CFRunLoopTimerSetNextFireDate(timer_, DBL_MAX); }

void EventLoopWaker::start_at(Instant deadline) {
    Instant now = kesh::now();
    if (now >= deadline) {
        start();
        return;
    }
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    double seconds =
        static_cast<double>(wait.count() / 1000000000) + static_cast<double>(wait.count() % 1000000000) / 1e9;
    macos::CFRunLoopTimerSetNextFireDate(timer_, macos::CFAbsoluteTimeGetCurrent() + seconds);
}

// ---- Handler ----

Handler::Handler() = default;

bool Handler::delivering_here() const { return delivering_thread_.load() == std::this_thread::get_id(); }

void Handler::handle_nonuser_event(EventWrapper wrapper) {
    // A delivery asked for from inside the callback would wait for the slot its own thread holds:
    // it is delivered right after the running callback call returns instead.
    if (delivering_here()) {
        reentrant_.push_back(std::move(wrapper));
        return;
    }
    std::unique_ptr<EventHandler> retired;  // let go after the slot is free
    std::lock_guard slot(callback_mutex_);
    if (!callback_) return;  // nobody to deliver to: the event is dropped
    // LoopDestroyed is the last event the callback sees: what it asked for meanwhile is dropped,
    // as any delivery after the loop has ended is.
    const bool last = is_loop_destroyed(wrapper);
    delivering_thread_.store(std::this_thread::get_id());
    deliver_locked(std::move(wrapper));
    if (last) {
        reentrant_.clear();
    } else {
        drain_reentrant_locked();
    }
    retired = std::move(retired_);
    delivering_thread_.store(std::thread::id());
}

void Handler::handle_user_events() {
    std::unique_ptr<EventHandler> retired;
    std::lock_guard slot(callback_mutex_);
    if (!callback_) return;
    delivering_thread_.store(std::this_thread::get_id());
    {
        std::lock_guard flow(control_flow_mutex_);
        callback_->handle_user_events(control_flow_);
    }
    drain_reentrant_locked();
    retired = std::move(retired_);
    delivering_thread_.store(std::thread::id());
}

void Handler::drain_reentrant_locked() {
    while (!reentrant_.empty() && callback_) {
        EventWrapper next = std::move(reentrant_.front());
        reentrant_.pop_front();
        const bool last = is_loop_destroyed(next);
        deliver_locked(std::move(next));
        if (!last) continue;
        reentrant_.clear();
        if (std::exchange(exit_pending_, false)) retired_ = std::move(callback_);
    }
}

std::optional<int32_t> Handler::exit_inside_callback() {
    if (!delivering_here()) return std::nullopt;
    reentrant_.push_back(StaticEvent{event::InternalEvent(event::LoopDestroyed{})});
    exit_pending_ = true;
    // This thread holds the control flow for the running call, so it reads it directly.
    return control_flow_.is_exit() ? control_flow_.exit_code() : 0;
}

void Handler::deliver_locked(EventWrapper wrapper) {
    if (auto* st = std::get_if<StaticEvent>(&wrapper)) {
        std::lock_guard flow(control_flow_mutex_);
        callback_->handle_nonuser_event(std::move(st->event), control_flow_);
        return;
    }
    auto& proxy = std::get<EventProxy>(wrapper).dpi_changed;
    auto size = dpi::to_pixels<uint32_t>(proxy.suggested_size, proxy.scale_factor);
    const auto original = size;
    {
        event::InternalEvent ev(
            event::WindowEvent{proxy.ns_window.id, event::window_event::ScaleFactorChanged{proxy.scale_factor, &size}});
        std::lock_guard flow(control_flow_mutex_);
        callback_->handle_nonuser_event(std::move(ev), control_flow_);
    }
    if (size != original && proxy.ns_window.set_content_size) {
        proxy.ns_window.set_content_size({static_cast<double>(size.width) / proxy.scale_factor,
                                          static_cast<double>(size.height) / proxy.scale_factor});
    }
}

void Handler::set_callback(std::unique_ptr<EventHandler> callback) {
    std::unique_ptr<EventHandler> old;
    std::lock_guard slot(callback_mutex_);
    old = std::move(callback_);
    callback_ = std::move(callback);
}

std::unique_ptr<EventHandler> Handler::take_callback() {
    std::lock_guard slot(callback_mutex_);
    return std::move(callback_);
}

std::pair<ControlFlow, ControlFlow> Handler::get_old_and_new_control_flow() {
    ControlFlow old_flow;
    {
        std::lock_guard lock(previous_mutex_);
        old_flow = previous_control_flow_;
    }
    std::lock_guard lock(control_flow_mutex_);
    return {old_flow, control_flow_};
}

ControlFlow Handler::control_flow() {
    std::lock_guard lock(control_flow_mutex_);
    return control_flow_;
}

ControlFlow Handler::remember_control_flow() {
    std::lock_guard flow(control_flow_mutex_);
    std::lock_guard previous(previous_mutex_);
    previous_control_flow_ = control_flow_;
    return control_flow_;
}

Handler::LockedWaker Handler::waker() { return LockedWaker{std::unique_lock(waker_mutex_), waker_}; }

void Handler::push_pending(EventWrapper wrapper) {
    std::lock_guard lock(pending_mutex_);
    pending_.push_back(std::move(wrapper));
}

void Handler::push_pending(std::deque<EventWrapper> batch) {
    std::lock_guard lock(pending_mutex_);
    for (auto& w : batch) pending_.push_back(std::move(w));
}

std::deque<EventWrapper> Handler::take_pending() {
    std::lock_guard lock(pending_mutex_);
    return std::exchange(pending_, {});
}

void Handler::push_redraw(window::WindowId id) {
    std::lock_guard lock(redraw_mutex_);
    if (std::find(redraws_.begin(), redraws_.end(), id) == redraws_.end()) redraws_.push_back(id);
    macos::CFRunLoopWakeUp(macos::CFRunLoopGetMain());
}

std::vector<window::WindowId> Handler::take_redraws() {
    std::lock_guard lock(redraw_mutex_);
    return std::exchange(redraws_, {});
}

std::optional<Instant> Handler::start_time() {
    std::lock_guard lock(start_mutex_);
    return start_time_;
}

void Handler::set_start_time(Instant t) {
    std::lock_guard lock(start_mutex_);
    start_time_ = t;
}

Handler& HANDLER() {
    if (auto* h = g_handler.load(std::memory_order_acquire)) return *h;
    std::lock_guard lock(g_handler_mutex);
    if (!g_handler.load()) g_handler.store(new Handler, std::memory_order_release);
    return *g_handler.load();
}

namespace testing_detail {
// Replaces the process-wide state with a fresh one (tests only, through windowing/testing.h).
void reset_handler() {
    std::lock_guard lock(g_handler_mutex);
    delete g_handler.exchange(nullptr);
}
}  // namespace testing_detail

// ---- AppState ----

void AppState::launched() {
    Handler& h = HANDLER();
    h.ready.store(true);
    h.waker()->start();
    InCallback batch(h);
    h.handle_nonuser_event(StaticEvent{event::InternalEvent(event::NewEvents{event::start_cause::Init{}})});
}

void AppState::wakeup() {
    Handler& h = HANDLER();
    if (!h.ready.load() || h.in_callback.load()) return;
    auto start = h.start_time();
    PELLORY_CHECK(start.has_value(), "the loop woke before it ever waited");
    ControlFlow flow = h.remember_control_flow();
    event::NewEventsCause cause = cause_for(flow, *start);
    InCallback batch(h);
    h.handle_nonuser_event(StaticEvent{event::InternalEvent(event::NewEvents{cause})});
}

void AppState::cleared() {
    Handler& h = HANDLER();
    if (!h.ready.load() || h.in_callback.load()) return;
    {
        InCallback batch(h);
        h.handle_user_events();
        for (auto& wrapper : h.take_pending()) h.handle_nonuser_event(std::move(wrapper));
        h.handle_nonuser_event(StaticEvent{event::InternalEvent(event::MainEventsCleared{})});
        for (auto id : h.take_redraws()) {
            h.handle_nonuser_event(StaticEvent{event::InternalEvent(event::RedrawRequested{id})});
        }
        h.handle_nonuser_event(StaticEvent{event::InternalEvent(event::RedrawEventsCleared{})});
    }
    if (h.control_flow().is_exit()) post_dummy_event();
    h.set_start_time(kesh::now());

    auto [previous, current] = h.get_old_and_new_control_flow();
    if (previous.is_exit() || current.is_exit()) return;
    if (previous == current) return;
    auto waker = h.waker();
    switch (current.kind()) {
        case ControlFlow::Kind::Wait:
            waker->stop();
            break;
        case ControlFlow::Kind::WaitUntil:
            waker->start_at(current.deadline());
            break;
        case ControlFlow::Kind::Poll:
            waker->start();
            break;
        case ControlFlow::Kind::Exit:
            break;
    }
}

int32_t AppState::exit() {
    Handler& h = HANDLER();
    if (auto code = h.exit_inside_callback()) return *code;
    {
        InCallback batch(h);
        h.handle_nonuser_event(StaticEvent{event::InternalEvent(event::LoopDestroyed{})});
    }
    h.take_callback().reset();
    ControlFlow current = h.control_flow();
    return current.is_exit() ? current.exit_code() : 0;
}

void AppState::queue_event(EventWrapper wrapper) {
    if (!macos::NSThread::isMainThread()) {
        support::fatal("Event queued from different thread: " + util::multi_line(debug_string(wrapper)));
    }
    HANDLER().push_pending(std::move(wrapper));
}

void AppState::queue_events(std::deque<EventWrapper> batch) {
    if (!macos::NSThread::isMainThread()) {
        std::string text = "[";
        for (size_t i = 0; i < batch.size(); ++i) text += (i ? ", " : "") + debug_string(batch[i]);
        text += "]";
        support::fatal("Events queued from different thread: " + util::multi_line(text));
    }
    HANDLER().push_pending(std::move(batch));
}

void AppState::queue_redraw(window::WindowId id) { HANDLER().push_redraw(id); }

// ---- debug forms ----

std::string debug_string(const EventWrapper& wrapper) {
    if (auto* st = std::get_if<StaticEvent>(&wrapper)) return "StaticEvent(" + event::debug_string(st->event) + ")";
    const auto& p = std::get<EventProxy>(wrapper).dpi_changed;
    return "EventProxy(DpiChangedProxy { ns_window: " + window::debug_string(p.ns_window.id) +
           ", suggested_size: " + dpi::debug_string(p.suggested_size) +
           ", scale_factor: " + std::to_string(p.scale_factor) + " })";
}

}  // namespace kesh::platform_impl::platform
