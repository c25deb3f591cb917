// Which kept buffer a user gets, and which buffers stay kept when more come back than may be.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core/kept_buffers.h"

namespace {

using Buffer = std::vector<unsigned char>;
using Kept = platform::KeptBuffers<Buffer>;

Buffer WithRoom(std::size_t bytes) {
    Buffer buffer;
    buffer.reserve(bytes);
    return buffer;
}

const unsigned char* Memory(const std::optional<Buffer>& buffer) {
    return buffer.has_value() ? buffer->data() : nullptr;
}

TEST(KeptBuffersTest, AUserGetsTheSmallestBufferWithRoomEnough) {
    Kept kept(platform::KeptBufferLimits{3});
    Buffer large = WithRoom(4096);
    Buffer small = WithRoom(512);
    const unsigned char* largeMemory = large.data();
    const unsigned char* smallMemory = small.data();
    kept.Give(std::move(large));
    kept.Give(std::move(small));

    EXPECT_FALSE(kept.Take(8192).has_value()) << "no kept buffer has the room";
    // The small request leaves the large buffer for a request that needs it.
    EXPECT_EQ(Memory(kept.Take(100)), smallMemory);
    EXPECT_EQ(Memory(kept.Take(100)), largeMemory);
    EXPECT_FALSE(kept.Take(100).has_value()) << "a buffer taken is no longer kept";
}

TEST(KeptBuffersTest, WhenFullALargerBufferTakesTheSmallestOnesPlace) {
    Kept kept(platform::KeptBufferLimits{2, 8192});
    kept.Give(WithRoom(1000));
    kept.Give(WithRoom(2000));
    kept.Give(WithRoom(500)); // smaller than every kept one: let go
    EXPECT_EQ(kept.KeptBytes(), 3000u);
    kept.Give(WithRoom(3000)); // the 1000's place
    EXPECT_EQ(kept.KeptBytes(), 5000u);
    kept.Give(WithRoom(8193)); // over the limit: let go
    EXPECT_EQ(kept.KeptBytes(), 5000u);

    Kept none(platform::KeptBufferLimits{0});
    none.Give(WithRoom(16));
    EXPECT_EQ(none.KeptBytes(), 0u);
}

} // namespace
