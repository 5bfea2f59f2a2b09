#pragma once
// Shared state of the platform stand-in's parts; not for use outside src/platform/macos.

#include <functional>

#include "platform/macos/core_foundation/clock.h"

namespace macos::internal {

// Test mode: the virtual clock and the scripted main run loop (see testing.h).
bool test_mode();
void set_test_mode(bool on);

// The virtual clock.
void reset_virtual_clock();
void advance_virtual_clock(std::chrono::nanoseconds by);
// Moves the virtual clock forward to the absolute time, if it is later than now.
void advance_virtual_clock_to(CFAbsoluteTime when);

// Wakes every run loop so that each looks at its timers again (after the clock moved).
void poke_all_run_loops();

// The main dispatch queue: runs the steps submitted before the call; true if any ran.
bool drain_main_queue_once();
bool main_queue_has_work();

// The scripted steps of the main run loop's waits (test mode).
bool run_next_wait_step();
void reset_wait_steps();

// Forgets the main run loop's observers, sources and timers, and the shared application.
void reset_main_run_loop();
void reset_main_queue();
void reset_application();

}  // namespace macos::internal
