// The bulk-in bytes kept for the next read: in the device's order, however they came back, and
// with the mark of whether the device's transfer ended with the last of them, which decides
// whether a read larger than what is kept is answered at once or waits for the device.
#include <gtest/gtest.h>

#include <vector>

#include "platform/usb/libusb/kept_in_bytes.h"

namespace kept_in_bytes {
namespace {

using platform::KeptInBytes;
using Bytes = std::vector<unsigned char>;

Bytes Counted(unsigned char first, std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(first + i);
    }
    return bytes;
}

Bytes Kept(const KeptInBytes& kept) {
    return Bytes(kept.Data(), kept.Data() + kept.Size());
}

TEST(KeptInBytesTest, ATakeHandedBackIsAsIfNothingWasTaken) {
    KeptInBytes kept;
    const Bytes sent = Counted(1, 10);
    kept.Append(sent.data(), sent.size(), true);
    for (std::size_t size : {4u, 10u, 16u}) {
        bool bEnded = false;
        const Bytes taken = kept.Take(size, &bEnded);
        EXPECT_TRUE(bEnded);
        EXPECT_EQ(kept.Ended(), taken.size() < sent.size()) << size;
        kept.PutBack(taken.data(), taken.size(), bEnded);
        EXPECT_EQ(Kept(kept), sent) << size;
        EXPECT_TRUE(kept.Ended()) << size;
        EXPECT_TRUE(kept.Answers(64)) << size;
    }
}

// Bytes handed back in front of bytes that continue the device's transfer: the transfer has not
// ended with what is kept, whatever the handed-back bytes said, so a larger read waits.
TEST(KeptInBytesTest, BytesHandedBackInFrontKeepTheMarkOfTheBytesBehindThem) {
    KeptInBytes kept;
    const Bytes behind = Counted(20, 10);
    kept.Append(behind.data(), behind.size(), false);
    const Bytes front = Counted(1, 5);
    kept.PutBack(front.data(), front.size(), true);
    Bytes all = front;
    all.insert(all.end(), behind.begin(), behind.end());
    EXPECT_EQ(Kept(kept), all);
    EXPECT_FALSE(kept.Ended());
    EXPECT_FALSE(kept.Answers(all.size() + 1));
    EXPECT_TRUE(kept.Answers(all.size()));
    // And the other way round: bytes that did not end it, in front of bytes that did.
    kept.Clear();
    kept.Append(behind.data(), behind.size(), true);
    kept.PutBack(front.data(), front.size(), false);
    EXPECT_TRUE(kept.Ended());
    EXPECT_TRUE(kept.Answers(all.size() + 1));
}

} // namespace
} // namespace kept_in_bytes
