// The metadata buffer's header: what one side writes the other reads back, and a header that
// someone else wrote badly is refused rather than read past the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interfaces/MetaDataHeader.h"

namespace {

using krn_interfaces::MetaDataContents;
using krn_interfaces::MetaDataHeader;

// Writes text and extra bytes, checks the raw header, then reads everything back.
TEST(MetaDataHeaderTest, WhatIsWrittenIsReadBack) {
    std::vector<std::uint8_t> buffer(256, 0xEE);
    const std::uint8_t extra[] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(krn_interfaces::WriteMetaData(buffer.data(), buffer.size(), u"<Operation/>", extra,
                                              sizeof extra, krn_interfaces::kMetaDataSideBoth));
    MetaDataHeader header{};
    std::memcpy(&header, buffer.data(), sizeof header);
    EXPECT_EQ(header.textOffset, 40u);
    // Twelve characters of two bytes plus a two-byte terminator make 26, so the extra bytes start
    // at 40 + 26 = 66 and end at 73.
    EXPECT_EQ(header.textLength, 2u * 12 + 2);
    EXPECT_EQ(header.extraOffset, 40u + 26);
    EXPECT_EQ(header.extraLength, 7u);
    EXPECT_EQ(header.sideCode, 2u);

    MetaDataContents contents;
    ASSERT_TRUE(krn_interfaces::ReadMetaData(buffer.data(), buffer.size(), &contents));
    EXPECT_EQ(contents.text, u"<Operation/>");
    EXPECT_EQ(contents.extra, std::vector<std::uint8_t>(extra, extra + 7));
    EXPECT_EQ(contents.sideCode, 2u);

    // Too small a buffer takes nothing.
    std::vector<std::uint8_t> small(60, 0xEE);
    // The content needs 73 bytes and the buffer has 60. The unchanged 0xEE fill shows that the
    // size is checked before anything is written.
    EXPECT_FALSE(
        krn_interfaces::WriteMetaData(small.data(), small.size(), u"<Operation/>", extra, sizeof extra, 2));
    EXPECT_EQ(small, std::vector<std::uint8_t>(60, 0xEE));
}

TEST(MetaDataHeaderTest, HostileHeadersAreRefused) {
    struct Case {
        const char* what;
        MetaDataHeader header;
    };
    constexpr std::uint64_t kSize = 128;
    // With 128 bytes, 40 + 90 = 130 and 44 + 85 = 129 run past the end. The wrapping cases would
    // pass a plain sum: an offset of 2^64 - 2 plus 4 comes to 2, and 44 plus 2^64 - 1 comes to 43.
    // An offset of 8 falls inside the 40-byte header, and an odd length cannot hold whole two-byte
    // characters.
    const Case cases[] = {
        {"text past the buffer", {40, 90, 40, 0, 0}},
        {"extra data past the buffer", {40, 4, 44, 85, 0}},
        {"text offset that wraps", {~std::uint64_t{0} - 1, 4, 40, 0, 0}},
        {"extra length that wraps", {40, 4, 44, ~std::uint64_t{0}, 0}},
        {"text inside the header", {8, 4, 40, 0, 0}},
        {"odd text length", {40, 5, 40, 0, 0}},
        {"empty text", {40, 0, 40, 0, 0}},
        {"unterminated text", {40, 8, 40, 0, 0}},
    };
    for (const Case& item : cases) {
        std::vector<std::uint8_t> buffer(kSize, 'A'); // no zero character anywhere
        std::memcpy(buffer.data(), &item.header, sizeof item.header);
        MetaDataContents contents;
        EXPECT_FALSE(krn_interfaces::ReadMetaData(buffer.data(), buffer.size(), &contents)) << item.what;
    }
    // One byte less than the 40-byte header, so not even its fields can be read.
    std::vector<std::uint8_t> tiny(39, 0);
    MetaDataContents contents;
    EXPECT_FALSE(krn_interfaces::ReadMetaData(tiny.data(), tiny.size(), &contents))
        << "smaller than the header";
}

// The length of 8 bytes covers four characters, a, b, zero and c. Reading stops at the zero, so
// the c is dropped and the text is still accepted.
TEST(MetaDataHeaderTest, TextEndsAtItsFirstZeroWithinItsLength) {
    std::vector<std::uint8_t> buffer(128, 0);
    const MetaDataHeader header{40, 8, 48, 0, 0};
    std::memcpy(buffer.data(), &header, sizeof header);
    const char16_t text[] = {u'a', u'b', 0, u'c'};
    std::memcpy(buffer.data() + 40, text, sizeof text);
    MetaDataContents contents;
    ASSERT_TRUE(krn_interfaces::ReadMetaData(buffer.data(), buffer.size(), &contents));
    EXPECT_EQ(contents.text, u"ab");
}

} // namespace
