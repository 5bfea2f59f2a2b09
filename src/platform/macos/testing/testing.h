#pragma once
// Test hooks of the platform stand-in. Tests only: production code never includes this header.
//
// Under test the clock is virtual and moves only when a test (or the main run loop, jumping to
// its next timer) moves it; tests inject window-server events, run single loop turns, drain the
// main queue, and script one step for each time the main run loop is about to wait.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/macos/appkit/ns_event.h"

namespace macos::testing {

// Switches to test mode and forgets everything the main thread's platform state holds: the
// main run loop's observers, sources and timers, the main queue, the shared application and
// the scripted steps; the virtual clock starts again at its fixed origin.
void reset();
// The same forgetting, but back in live mode: the real monotonic clock, and waits that block
// until something wakes the run loop.
void reset_live();

// Moves the virtual clock forward and lets every run loop look at its timers again.
void advance_clock(std::chrono::nanoseconds by);

// Hands an event to the shared application as the window server would (queued at the back).
void inject_event(const NSEvent& event);

// One pass of the main run loop that does not wait: sources, main queue, due timers. Main thread.
void run_main_loop_turn();

// Runs the main queue's steps until none is left. Main thread.
void drain_main_queue();

// Adds a step that runs on the main thread the next time the main run loop is about to wait
// (after the before-waiting observers); steps run one per wait, in the order added. When none is
// left, a wait with nothing that can end it stops the program instead of hanging.
void on_main_wait(std::function<void()> step);
size_t pending_wait_steps();

// The user moves the Dock: its preference "orientation" becomes the text (nullopt removes the
// key), and the application's screen parameters change. Main thread.
void set_dock_orientation(std::optional<std::string> orientation);
// The Dock's preferences cannot be opened (false), or can again (true).
void set_dock_preferences_available(bool available);

}  // namespace macos::testing
