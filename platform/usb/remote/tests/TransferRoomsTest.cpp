// The serving side's account of the transfer area: which rooms are free for the next read.
#include <gtest/gtest.h>

#include <optional>

#include "platform/usb/remote/transfer_rooms.h"

namespace {

using platform::usb_remote::TransferRooms;

TEST(TransferRoomsTest, RoomsComeBackWhenTheClientHasTakenTheirReads) {
    TransferRooms rooms(4096);
    const std::optional<std::uint64_t> first = rooms.Take(1000);
    const std::optional<std::uint64_t> second = rooms.Take(1000);
    ASSERT_TRUE(first && second);
    EXPECT_GE(*second, *first + 1000) << "two running reads share bytes";
    // Sent but not taken yet: the rooms stay, and the rest of the area is too small.
    rooms.Sent(first);
    rooms.Sent(std::nullopt); // a refused read counts, without a room
    rooms.Sent(second);
    EXPECT_FALSE(rooms.Take(3000).has_value());
    ASSERT_TRUE(rooms.Consumed(2));
    EXPECT_EQ(rooms.TakenRooms(), 1u);
    const std::optional<std::uint64_t> again = rooms.Take(900);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *first) << "the first gap is used again";
    rooms.Give(*again);
    ASSERT_TRUE(rooms.Consumed(3));
    EXPECT_EQ(rooms.TakenRooms(), 0u);
    EXPECT_TRUE(rooms.Take(4096).has_value()) << "the whole area is free again";
}

TEST(TransferRoomsTest, ABrokenCountOrAnOversizedReadIsRefused) {
    TransferRooms rooms(4096);
    EXPECT_FALSE(rooms.Take(4097).has_value());
    const std::optional<std::uint64_t> room = rooms.Take(10);
    ASSERT_TRUE(room.has_value());
    rooms.Sent(room);
    EXPECT_FALSE(rooms.Consumed(2)) << "more taken than was sent";
    ASSERT_TRUE(rooms.Consumed(1));
    EXPECT_FALSE(rooms.Consumed(0)) << "a count that goes back";
    EXPECT_TRUE(rooms.Consumed(1));
}

} // namespace
