// The reading of the Operation text a Produce hands back: chunks in order, the driver's answer
// after them when the Produce failed.
#include <gtest/gtest.h>

#include "tools/krnscan/OperationResults.h"

namespace {

// Feeds small hand-written Operation texts to ReadOperationResults and checks the metas, the
// driver's answer and the error text that come back. Operation wraps a run of results in the root
// element, and the first two tests build on kChunk, a complete chunk result. The second argument
// says whether the Produce failed: if true, a result with a nonzero error code becomes the
// driver's answer; if false, it stays in the list as an entry without metadata.
constexpr char16_t kChunk[] =
    u"<Result><Address><Page>1</Page><Side>Front</Side><LineOffset>0</LineOffset>"
    u"<NumberOfLines>38</NumberOfLines><ByteOffset>0</ByteOffset><NumberOfBytes>1000</NumberOfBytes>"
    u"</Address><Format><Pixels>RGB</Pixels><PixelGender>BlackIsZero</PixelGender>"
    u"<Compression>None</Compression><BytesPerLine>1700</BytesPerLine><BitsPerPixel>24</BitsPerPixel>"
    u"</Format><ImageDimensions><Width>1700</Width><Length>0</Length></ImageDimensions>"
    u"<Resolutions><X>200</X><Y>200</Y></Resolutions></Result>";

std::u16string Operation(const std::u16string& results) {
    return u"<Operation>" + results + u"</Operation>";
}

TEST(OperationResultsTest, AFailedProduceEndsAtTheDriversResult) {
    // The same chunk stands on both sides of the driver's result, so reading on past that result
    // would give two metas instead of one.
    const krnscan::OperationResults results = krnscan::ReadOperationResults(
        Operation(kChunk +
                  std::u16string(u"<Result><ErrorCode>32775</ErrorCode>"
                                 u"<Description>Paper jam</Description></Result>") +
                  kChunk),
        true);
    ASSERT_EQ(results.metas.size(), 1u);
    ASSERT_TRUE(results.metas[0].has_value());
    EXPECT_EQ(results.metas[0]->numberOfBytes, 1000u);
    ASSERT_TRUE(results.driverAnswer.has_value());
    EXPECT_EQ(results.driverAnswer->lCode, 32775);
    EXPECT_EQ(results.driverAnswer->strDescription, u"Paper jam");
}

TEST(OperationResultsTest, ADriversResultOfSuccessIsNoAnswerToAFailedProduce) {
    // Zero cannot explain a failure, so no answer is set; "-0" shows that the code counts by its
    // value, not its spelling. The result adds no meta either: the count stays at kChunk's 1.
    for (const char16_t* result :
         {u"<Result><ErrorCode>0</ErrorCode></Result>",
          u"<Result><ErrorCode>-0</ErrorCode><Description>x</Description></Result>"}) {
        const krnscan::OperationResults results =
            krnscan::ReadOperationResults(Operation(kChunk + std::u16string(result)), true);
        EXPECT_EQ(results.metas.size(), 1u);
        EXPECT_FALSE(results.driverAnswer.has_value());
    }
    // Without any code the driver's Read still failed, and says so.
    const krnscan::OperationResults bare =
        krnscan::ReadOperationResults(Operation(u"<Result><Description>x</Description></Result>"), true);
    ASSERT_TRUE(bare.driverAnswer.has_value());
    // With no ErrorCode to read, the answer falls back to 0x8002 (32770), so the failure is not
    // lost.
    EXPECT_EQ(bare.driverAnswer->lCode, 0x8002);
}

TEST(OperationResultsTest, ASucceededProduceKeepsEveryResultAndTheFirstReason) {
    const krnscan::OperationResults results = krnscan::ReadOperationResults(
        Operation(u"<Result><ErrorCode>5</ErrorCode></Result><Result/>"), false);
    // Neither result describes a chunk, yet each keeps its place as an entry, and the code 5 is
    // not taken for a driver's answer.
    ASSERT_EQ(results.metas.size(), 2u);
    EXPECT_FALSE(results.metas[0].has_value());
    EXPECT_FALSE(results.driverAnswer.has_value());
    EXPECT_FALSE(results.metaError.empty());
    // Text that does not parse yields an empty list, even for a failed Produce.
    EXPECT_TRUE(krnscan::ReadOperationResults(u"not xml", true).metas.empty());
}

} // namespace
