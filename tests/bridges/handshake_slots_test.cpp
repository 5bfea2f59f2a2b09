#include "bridges/document_api/handshake_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace pellory_host::document_api::handshake_slots {
namespace {

// Slots taken in order, each noting whether its connection was closed.
struct Taken {
    std::vector<std::shared_ptr<Slot>> slots;
    std::vector<std::shared_ptr<bool>> closed;

    void take(HandshakeSlots& from, bool has_unread) {
        slots.push_back(from.take([has_unread] { return has_unread; }));
        closed.push_back(std::make_shared<bool>(false));
        slots.back()->on_close([flag = closed.back()] { *flag = true; });
    }
    std::vector<bool> closed_ones() const {
        std::vector<bool> out;
        for (auto& flag : closed) out.push_back(*flag);
        return out;
    }
};

TEST(HandshakeSlots, CrowdingClosesOnlyConnectionsThatHadTimeToSendAndDidNot) {
    // Past its grace time, a connection whose bytes wait unread is spared; the next oldest goes.
    auto old = HandshakeSlots::create(2, Clock::duration::zero());
    Taken a;
    a.take(*old, true);
    a.take(*old, false);
    a.take(*old, false);
    EXPECT_EQ(a.closed_ones(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(old->waiting(), 2u);

    // Within their grace time, none goes: the limit is passed until they have had their time.
    auto young = HandshakeSlots::create(2, std::chrono::hours(1));
    Taken b;
    for (int i = 0; i < 4; ++i) b.take(*young, false);
    EXPECT_EQ(b.closed_ones(), (std::vector<bool>(4, false)));
    EXPECT_EQ(young->waiting(), 4u);

    // The newest is never the one to go, even when all are spared.
    auto busy = HandshakeSlots::create(1, Clock::duration::zero());
    Taken c;
    c.take(*busy, true);
    c.take(*busy, false);
    EXPECT_EQ(c.closed_ones(), (std::vector<bool>{false, false}));
}

TEST(HandshakeSlots, ProgressGivesAConnectionAnotherGraceTime) {
    auto now = std::make_shared<Clock::time_point>();
    auto slots = HandshakeSlots::create(1, std::chrono::seconds(1), [now] { return *now; });
    Taken t;
    t.take(*slots, false);
    *now += std::chrono::milliseconds(1100);
    t.slots[0]->progressed();  // e.g. its TLS handshake completed, or a byte of its first frame was read
    t.take(*slots, false);
    EXPECT_EQ(t.closed_ones(), (std::vector<bool>{false, false}));
    *now += std::chrono::milliseconds(999);
    t.take(*slots, false);  // the first made progress within its grace time, the second is young
    EXPECT_EQ(t.closed_ones(), (std::vector<bool>{false, false, false}));
    *now += std::chrono::milliseconds(101);
    t.take(*slots, false);  // the two oldest have been quiet for their time, the third has not
    EXPECT_EQ(t.closed_ones(), (std::vector<bool>{true, true, false, false}));
}

// Out of descriptors, one connection goes for each descriptor wanted, whatever the limit: the
// oldest that had its time and sent nothing, else the oldest whose bytes are not waiting unread;
// one whose bytes wait is never closed this way. Until the one closed has dropped its slot (its
// descriptor is on its way back), asking again closes no other.
TEST(HandshakeSlots, OutOfDescriptorsTheOldestIdleConnectionGoesFirstAndOneAtATime) {
    auto now = std::make_shared<Clock::time_point>();
    auto slots = HandshakeSlots::create(64, std::chrono::seconds(5), [now] { return *now; });
    Taken t;
    t.take(*slots, true);   // sending
    t.take(*slots, false);  // idle, old
    *now += std::chrono::seconds(4);
    t.take(*slots, false);  // idle, young
    *now += std::chrono::seconds(2);
    t.take(*slots, false);  // idle, youngest
    // Only the second has had its grace time: it goes first although it is not the oldest.
    const std::vector<std::vector<bool>> after_each = {
        {false, true, false, false}, {false, true, true, false}, {false, true, true, true}, {false, true, true, true}};
    for (size_t call = 0; call < after_each.size(); ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(slots->crowd_out_oldest(), call < 3);
        EXPECT_EQ(t.closed_ones(), after_each[call]);
        EXPECT_EQ(slots->crowd_out_oldest(), call < 3);  // the closed one still holds its descriptor
        EXPECT_EQ(t.closed_ones(), after_each[call]);
        for (size_t i = 0; i < t.slots.size(); ++i)
            if (*t.closed[i]) t.slots[i].reset();  // its connection has ended
    }
}

// Once settled (its first frame has passed its check, or it ends by itself), a connection is
// never closed by crowding, neither over the limit nor out of descriptors; one that crowding
// closed first learns it when it settles.
TEST(HandshakeSlots, ASettledConnectionIsNeverCrowdedOut) {
    auto slots = HandshakeSlots::create(1, Clock::duration::zero());
    Taken t;
    t.take(*slots, false);
    ASSERT_TRUE(t.slots[0]->settle());
    t.take(*slots, false);  // over the limit, and the settled one is the oldest quiet one
    EXPECT_EQ(t.closed_ones(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(slots->crowd_out_oldest());
    EXPECT_EQ(t.closed_ones(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(t.slots[1]->settle());
    t.slots[1].reset();
    EXPECT_FALSE(slots->crowd_out_oldest());  // only the settled one is left
    EXPECT_EQ(t.closed_ones(), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace pellory_host::document_api::handshake_slots
