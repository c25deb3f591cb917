// The bulk-in buffers kept from transfer to transfer: a chunk after chunk of one size costs no
// allocation after the first, whatever sizes pass the memory kept stays bounded, and no buffer
// is ever in two transfers at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/usb/libusb/transfer_buffers.h"

namespace {

using platform::TransferBuffers;

TEST(TransferBuffersTest, ABufferGivenBackServesATransferThatFits) {
    TransferBuffers buffers;
    TransferBuffers::Buffer chunk = buffers.Take(262156);
    ASSERT_NE(chunk.bytes, nullptr);
    EXPECT_GE(chunk.capacity(), 262156u);
    // The address is read before the move, since the moved-from chunk no longer holds it. It is
    // only compared, never read through.
    const unsigned char* kept = chunk.bytes.get();
    buffers.Give(std::move(chunk));

    // One byte more than the kept buffer holds, so Take has to allocate. This buffer is not given
    // back, which leaves the first as the only one the loop below can be served from.
    TransferBuffers::Buffer larger = buffers.Take(262157);
    ASSERT_NE(larger.bytes, nullptr);
    EXPECT_NE(larger.bytes.get(), kept) << "a buffer too small for the transfer";
    EXPECT_GE(larger.capacity(), 262157u);
    // Each turn gives the buffer back, or the next size would find nothing kept.
    for (const std::size_t size : {std::size_t{262156}, std::size_t{16}}) {
        TransferBuffers::Buffer again = buffers.Take(size);
        EXPECT_EQ(again.bytes.get(), kept) << size;
        buffers.Give(std::move(again));
    }
}

TEST(TransferBuffersTest, MemoryKeptStaysBoundedWhateverSizesPass) {
    // Two buffers of at most 4 MiB each, so 8 MiB.
    constexpr std::size_t kBound =
        TransferBuffers::kLimits.maxBuffers * TransferBuffers::kLimits.maxBufferBytes;
    TransferBuffers buffers;
    // The sizes lie on both sides of the 4 MiB limit for one buffer, with 4u << 20 exactly on it.
    const std::size_t sizes[] = {16,       64u << 20, 512,      262156,    5u << 20,
                                 1u << 20, 4u << 20,  3u << 20, 32u << 20, 100};
    std::vector<TransferBuffers::Buffer> held;
    for (int round = 0; round < 3; ++round) {
        for (const std::size_t size : sizes) {
            held.push_back(buffers.Take(size));
            ASSERT_NE(held.back().bytes, nullptr) << size;
            // Three held at once is one more than maxBuffers, so Give also meets a full store. The
            // 30 takes divide evenly by three, so none is left in held at the end.
            if (held.size() == 3) {
                for (TransferBuffers::Buffer& buffer : held) {
                    buffers.Give(std::move(buffer));
                    EXPECT_LE(buffers.KeptBytes(), kBound);
                }
                held.clear();
            }
        }
    }
    // Something is kept all the same: the common reads are served.
    EXPECT_GT(buffers.KeptBytes(), 0u);
}

TEST(TransferBuffersTest, NoBufferIsInTwoTransfersAtOnce) {
    TransferBuffers buffers;
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Tags run from 1 to 4, one per thread, so a foreign byte shows.
            const auto tag = static_cast<unsigned char>(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                // Sizes cycle through 1024, 2048 and 3072, so a buffer may pass between transfers
                // of different lengths.
                const std::size_t size = 1024 + static_cast<std::size_t>(round % 3) * 1024;
                TransferBuffers::Buffer buffer = buffers.Take(size);
                ASSERT_NE(buffer.bytes, nullptr);
                std::memset(buffer.bytes.get(), tag, size);
                // Lets another thread run between the fill and the check, where a shared buffer
                // would be overwritten.
                std::this_thread::yield();
                if (std::any_of(buffer.bytes.get(), buffer.bytes.get() + size,
                                [&](unsigned char byte) { return byte != tag; })) {
                    ++shared;
                }
                buffers.Give(std::move(buffer));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.load(), 0) << "another transfer wrote into a buffer in use";
}

} // namespace
