// A side buffer given back serves the next side with its memory and none of the old side's bytes.
#include <gtest/gtest.h>

#include <vector>

#include "tools/krnscan/SideBufferPool.h"

namespace {

TEST(SideBufferPoolTest, TheNextSideGetsTheMemoryEmpty) {
    krnscan::SideBufferPool pool;
    std::vector<unsigned char> side = pool.Take(1 << 20);
    EXPECT_TRUE(side.empty());
    EXPECT_GE(side.capacity(), 1u << 20);
    side.assign(1 << 20, 0x5A);
    const unsigned char* memory = side.data();
    pool.Give(std::move(side));

    std::vector<unsigned char> next = pool.Take(1000);
    EXPECT_TRUE(next.empty()) << "the last side's bytes would come before this side's";
    EXPECT_EQ(next.data(), memory);
    std::vector<unsigned char> longer = pool.Take(2 << 20);
    EXPECT_GE(longer.capacity(), 2u << 20);
}

} // namespace
