// Ending the loop from inside the callback: the end waits for the running call instead of
// waiting on the slot that call holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/watchdog.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/testing.h"

using namespace kesh::platform_impl::platform;

namespace {

struct ExitingHandler : EventHandler {
    std::vector<std::string>* seen;
    bool* dropped;
    ExitingHandler(std::vector<std::string>* s, bool* d) : seen(s), dropped(d) {}
    ~ExitingHandler() override { *dropped = true; }
    std::string debug_string() const override { return "ExitingHandler"; }
    void handle_nonuser_event(InternalEvent event, ControlFlow& flow) override {
        seen->push_back(std::string(kesh::event::event_name(event.index())));
        if (event.is<kesh::event::NewEvents>()) {
            flow = ControlFlow::Exit(3);
            EXPECT_EQ(AppState::exit(), 3);
            EXPECT_FALSE(*dropped) << "the running callback is let go only after it returns";
        }
    }
    void handle_user_events(ControlFlow&) override {}
};

TEST(AppStateExit, ExitInsideTheCallbackDeliversLoopDestroyedAfterTheRunningCallAndLetsTheCallbackGo) {
    kesh::testing::reset();
    testing_support::Watchdog watchdog;
    std::vector<std::string> seen;
    bool dropped = false;
    HANDLER().set_callback(std::make_unique<ExitingHandler>(&seen, &dropped));
    HANDLER().handle_nonuser_event(
        StaticEvent{InternalEvent(kesh::event::NewEvents{kesh::event::start_cause::Init{}})});
    EXPECT_EQ(seen, (std::vector<std::string>{"NewEvents", "LoopDestroyed"}));
    EXPECT_TRUE(dropped);
    HANDLER().handle_nonuser_event(StaticEvent{InternalEvent(kesh::event::MainEventsCleared{})});
    EXPECT_EQ(seen.size(), 2u) << "nothing reaches the callback after LoopDestroyed";
}

}  // namespace
