#include "windowing/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/macos/testing.h"
#include "windowing/testing.h"

namespace {

using kesh::event::Event;
using kesh::event_loop::ControlFlow;
using kesh::event_loop::EventLoop;
using kesh::event_loop::EventLoopWindowTarget;

class EventLoopTest : public ::testing::Test {
protected:
    void SetUp() override { kesh::testing::reset(); }
};

TEST_F(EventLoopTest, ExitCodeIsReturnedAfterLoopDestroyed) {
    auto loop = EventLoop<int>::create();
    std::vector<std::string> seen;
    int32_t code = loop.run_return([&](Event<int> ev, const EventLoopWindowTarget<int>&, ControlFlow& flow) {
        seen.emplace_back(kesh::event::event_name(ev.index()));
        flow = ControlFlow::Exit(7);
    });
    EXPECT_EQ(code, 7);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "NewEvents");
    EXPECT_EQ(seen.back(), "LoopDestroyed");
}

}  // namespace
