#include "support/grow_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes text into the buffer's room, as a read from a descriptor would.
void put(support::GrowBuffer& buffer, const std::string& text) {
    auto room = buffer.room(text.size());
    ASSERT_GE(room.size(), text.size());
    std::memcpy(room.data(), text.data(), text.size());
    buffer.grew(text.size());
}

TEST(GrowBuffer, KeepsItsBytesAcrossGrowthConsumingAndShrinking) {
    support::GrowBuffer buffer;
    put(buffer, "first line\nsecond ");
    const std::string big(3 << 20, 'x');  // grows past several doublings at once
    put(buffer, big);
    EXPECT_GE(buffer.capacity(), buffer.size());
    EXPECT_EQ(buffer.view().substr(0, 18), "first line\nsecond ");
    EXPECT_EQ(buffer.view().substr(18), big);

    buffer.consume(11);
    EXPECT_EQ(buffer.view().substr(0, 7), "second ");
    EXPECT_EQ(buffer.size(), 7 + big.size());

    buffer.shrink_to(1024);  // does not fit: nothing is given back
    EXPECT_EQ(buffer.size(), 7 + big.size());
    buffer.consume(buffer.size() - 3);
    buffer.shrink_to(1024);
    EXPECT_EQ(buffer.capacity(), 1024u);
    EXPECT_EQ(buffer.view(), "xxx");

    buffer.consume(100);  // more than it holds: empties it
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_GE(buffer.room(1).size(), 1024u);
}

}  // namespace
