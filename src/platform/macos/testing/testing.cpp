#include "platform/macos/testing/testing.h"

#include <deque>
#include <mutex>

#include "platform/macos/appkit/application.h"
#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/core_foundation/internal.h"
#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/foundation/notification_center.h"
#include "platform/macos/foundation/user_defaults.h"
#include "platform/macos/testing/testing_appearance.h"
#include "platform/macos/testing/testing_cursor.h"
#include "platform/macos/testing/testing_display_capture.h"
#include "platform/macos/testing/testing_pointer.h"
#include "platform/macos/window_server/key_events.h"

namespace macos {
namespace {

std::mutex g_steps_mutex;
std::deque<std::function<void()>> g_steps;

}  // namespace

namespace internal {

bool run_next_wait_step() {
    std::function<void()> step;
    {
        std::lock_guard lock(g_steps_mutex);
        if (g_steps.empty()) return false;
        step = std::move(g_steps.front());
        g_steps.pop_front();
    }
    step();
    return true;
}

void reset_wait_steps() {
    std::lock_guard lock(g_steps_mutex);
    g_steps.clear();
}

}  // namespace internal

namespace testing {

namespace {

void forget_main_thread_state() {
    internal::reset_application();
    internal::reset_main_run_loop();
    internal::reset_main_queue();
    internal::reset_wait_steps();
    internal::reset_virtual_clock();
    reset_pointer();
    reset_cursor();
    reset_system_appearance();
    reset_display_capture();
    internal::reset_keyboard();
    internal::reset_key_events();
}

}  // namespace

void reset() {
    internal::set_test_mode(true);
    forget_main_thread_state();
}

void reset_live() {
    internal::set_test_mode(false);
    forget_main_thread_state();
}

void advance_clock(std::chrono::nanoseconds by) { internal::advance_virtual_clock(by); }

void inject_event(const NSEvent& event) { NSApplication::sharedApplication()->postEvent(event, false); }

void run_main_loop_turn() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false); }

void drain_main_queue() {
    while (internal::drain_main_queue_once()) {}
}

void on_main_wait(std::function<void()> step) {
    std::lock_guard lock(g_steps_mutex);
    g_steps.push_back(std::move(step));
}

size_t pending_wait_steps() {
    std::lock_guard lock(g_steps_mutex);
    return g_steps.size();
}

void set_dock_orientation(std::optional<std::string> orientation) {
    detail::set_user_default("com.apple.dock", "orientation", std::move(orientation));
    NSNotificationCenter::defaultCenter().postNotificationName(NSApplicationDidChangeScreenParametersNotification,
                                                               nullptr);
}

void set_dock_preferences_available(bool available) { detail::set_suite_available("com.apple.dock", available); }

}  // namespace testing
}  // namespace macos
