#include "native/ref_con_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include "native/testing.h"

namespace {

using native::AnyObject;
using native::RefCon;
using native::RefConMapTesting;

RefCon key(std::uintptr_t k) { return reinterpret_cast<RefCon>(k); }

struct Owner : AnyObject {
    std::atomic<int> touched{0};
};

TEST(RefConMap, KeysStartAtOneAndReservedKeysCountAsTaken) {
    auto map = RefConMapTesting::make();
    auto first = map->makeRefCon();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, key(1));
    EXPECT_EQ(RefConMapTesting::next_index(*map), 2u);
    auto second = map->makeRefCon();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, key(2));
}

TEST(RefConMap, KeyLivesThroughReservedRegisteredDeadAndFree) {
    auto map = RefConMapTesting::make();
    RefCon r = *map->makeRefCon();
    EXPECT_EQ(map->getObject(r), nullptr);  // reserved
    EXPECT_EQ(map->getObject(nullptr), nullptr);

    auto owner = std::make_shared<Owner>();
    map->setObject(owner, r);
    EXPECT_EQ(map->getObject(r), owner);

    owner.reset();
    EXPECT_EQ(map->getObject(r), nullptr);  // the owner is gone, the key stays taken
    RefConMapTesting::set_next_index(*map, 1);
    EXPECT_EQ(*map->makeRefCon(), key(2));

    map->invalidateRefCon(r);
    map->invalidateRefCon(key(77));  // no entry: nothing changes
    EXPECT_EQ(RefConMapTesting::entries(*map), 1u);
    RefConMapTesting::set_next_index(*map, 1);
    EXPECT_EQ(*map->makeRefCon(), r);  // free again once the scan reaches it
}

TEST(RefConMap, CounterWrapsPastZero) {
    auto map = RefConMapTesting::make();
    constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
    RefConMapTesting::set_next_index(*map, kLargest);
    EXPECT_EQ(*map->makeRefCon(), key(static_cast<std::uintptr_t>(kLargest)));
    EXPECT_EQ(*map->makeRefCon(), key(1));  // 0 is skipped
    EXPECT_EQ(RefConMapTesting::next_index(*map), 2u);
}

TEST(RefConMap, FailsWhenAMillionCandidatesAreTaken) {
    auto map = RefConMapTesting::make();
    for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(map->makeRefCon());
    RefConMapTesting::set_next_index(*map, 1);
    auto failed = map->makeRefCon();
    ASSERT_FALSE(failed);
    EXPECT_EQ(RefConMapTesting::next_index(*map), 1000001u);
    EXPECT_EQ(RefConMapTesting::entries(*map), 1000000u);
    const auto& e = failed.error();
    EXPECT_EQ(e.message, "Failed to allocate refCon in 1000000 iterations");
    EXPECT_STREQ(e.function, "makeRefCon()");
    EXPECT_EQ(e.errorDescription(), "Failed to allocate refCon in 1000000 iterations in function = makeRefCon() at " +
                                        std::string(e.file) + ":" + std::to_string(e.line));
    EXPECT_EQ(e.description(), "Failed to allocate refCon in 1000000 iterations in `makeRefCon()` at `" +
                                   std::string(e.file) + ":" + std::to_string(e.line) + "`");
    EXPECT_FALSE(e.failureReason() || e.recoverySuggestion() || e.helpAnchor());
}

TEST(GenericError, RecordsWhereItWasMade) {
    native::GenericError e("boom");
    EXPECT_EQ(e.message, "boom");
    EXPECT_NE(std::string(e.file).find("ref_con_map_test.cpp"), std::string::npos);
    EXPECT_GT(e.line, 0);
}

// A lookup racing the owner's release either gets a living owner (kept alive by the strong
// reference it returns) or nothing; it never reaches freed memory. Run under a sanitizer build.
TEST(RefConMap, LookupRacingTheOwnersReleaseNeverTouchesFreedMemory) {
    auto& map = native::RefConMap::shared();
    RefCon r = *map.makeRefCon();
    std::atomic<bool> stop{false};
    std::atomic<long> found{0};
    std::thread looker([&] {
        while (!stop.load()) {
            if (auto object = std::static_pointer_cast<Owner>(map.getObject(r))) {
                object->touched.fetch_add(1);
                found.fetch_add(1);
            }
        }
    });
    for (int round = 0; round < 20000; ++round) {
        auto owner = std::make_shared<Owner>();
        map.setObject(owner, r);
        owner.reset();  // the last owner lets go while the other thread may be looking it up
    }
    stop.store(true);
    looker.join();
    map.invalidateRefCon(r);
    EXPECT_EQ(map.getObject(r), nullptr);
}

}  // namespace
