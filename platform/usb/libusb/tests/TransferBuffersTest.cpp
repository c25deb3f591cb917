// The bulk-in buffers kept from transfer to transfer: a chunk after chunk of one size costs no
// allocation after the first.
#include <gtest/gtest.h>

#include "platform/usb/libusb/transfer_buffers.h"

namespace {

using platform::TransferBuffers;

TEST(TransferBuffersTest, AReadOfAKeptSizeGetsAKeptBuffer) {
    TransferBuffers buffers;
    TransferBuffers::Buffer first = buffers.Take(262156);
    ASSERT_NE(first.bytes, nullptr);
    EXPECT_GE(first.capacity, 262156u);
    const unsigned char* kept = first.bytes.get();
    buffers.Give(std::move(first));
    TransferBuffers::Buffer again = buffers.Take(16);
    EXPECT_EQ(again.bytes.get(), kept) << "a smaller read takes the kept buffer too";
    TransferBuffers::Buffer other = buffers.Take(262156);
    EXPECT_NE(other.bytes.get(), kept) << "a buffer in use is not handed out twice";
}

TEST(TransferBuffersTest, OnlyAFewBuffersOfModerateSizeAreKept) {
    TransferBuffers buffers;
    TransferBuffers::Buffer huge = buffers.Take(8u << 20);
    const unsigned char* hugeBytes = huge.bytes.get();
    buffers.Give(std::move(huge));
    EXPECT_NE(buffers.Take(16).bytes.get(), hugeBytes) << "a buffer of a big download was kept";

    TransferBuffers::Buffer a = buffers.Take(100);
    TransferBuffers::Buffer b = buffers.Take(200);
    TransferBuffers::Buffer c = buffers.Take(300);
    const unsigned char* cBytes = c.bytes.get();
    buffers.Give(std::move(a));
    buffers.Give(std::move(b));
    buffers.Give(std::move(c)); // takes the place of the smallest
    EXPECT_EQ(buffers.Take(250).bytes.get(), cBytes);
}

} // namespace
