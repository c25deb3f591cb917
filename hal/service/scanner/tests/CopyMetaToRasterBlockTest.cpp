// A chunk's metadata as a descriptor: the texts' values, the integers' defaults, a block's lines
// over its chunks, and a missing text.
#include "ScannerFixture.h"

#include "hal/service/scanner/transfer/CopyMetaToRasterBlock.h"
#include "platform/ole32/activation.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace halsvc_scanner_tests {
namespace {

// The members are in the order in which TextValues reads the values back, so a row's texts and its
// expected numbers match by position. Keep both orders the same when adding one.
struct Texts {
    const char16_t* compression;
    const char16_t* pixels;
    const char16_t* interleave;
    const char16_t* lineOrder;
    const char16_t* pixelOrder;
    const char16_t* pixelGender;
    const char16_t* bitOrder;
    const char16_t* side;
};

// Builds a chunk's metadata with all eight texts present. The numbers argument is inserted as raw
// XML inside Address, so a test adds just the integer elements it needs and leaves the others
// absent to see their defaults.
std::u16string Meta(const Texts& texts, const std::u16string& numbers) {
    return std::u16string(u"<Result><Format><Compression>") + texts.compression + u"</Compression><Pixels>" +
           texts.pixels + u"</Pixels><Interleave>" + texts.interleave + u"</Interleave><LineOrder>" +
           texts.lineOrder + u"</LineOrder><PixelOrder>" + texts.pixelOrder + u"</PixelOrder><PixelGender>" +
           texts.pixelGender + u"</PixelGender><BitOrder>" + texts.bitOrder +
           u"</BitOrder></Format><Address><Side>" + texts.side + u"</Side>" + numbers +
           u"</Address></Result>";
}

// Holds one descriptor for the whole test, so that several copies can be made into it, as for the
// chunks of one block.
class CopyMetaTest : public ScannerTest {
protected:
    // A fatal assertion in a called function ends only that function. The wrapper makes SetUp stop
    // as well, before a descriptor is created on a half-prepared fixture.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScannerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(InstallRasterMemory());
        ASSERT_EQ(CoCreateInstance(CLSID_RasterBlock, nullptr, CLSCTX_ALL, IID_IRasterBlock,
                                   reinterpret_cast<void**>(&pDescriptor)),
                  S_OK);
    }
    // TearDown also runs when SetUp stopped early, hence the null check. The descriptor's
    // reference is given back before the base fixture is taken down.
    void TearDown() override {
        if (pDescriptor != nullptr) {
            pDescriptor->Release();
        }
        ScannerTest::TearDown();
    }

    // Each call parses its text into a new store and uses a new scanner object, so only
    // pDescriptor carries anything from one copy to the next. The store must stand at the root
    // element before the copy starts.
    bool Copy(const std::u16string& text, bool bFirst, HRESULT* phr) {
        MSXML6StoreSTL store;
        EXPECT_TRUE(store.LoadXML(text.c_str()) && store.GoRoot());
        ScannerPtr object = MakeScanner();
        return CopyMetaToRasterBlock(store, pDescriptor, bFirst, *object, phr);
    }

    std::vector<LONG> TextValues() {
        std::vector<LONG> values(8);
        pDescriptor->get_Compression(&values[0]);
        pDescriptor->get_Pixels(&values[1]);
        pDescriptor->get_Interleave(&values[2]);
        pDescriptor->get_LineOrder(&values[3]);
        pDescriptor->get_PixelOrder(&values[4]);
        pDescriptor->get_PixelGender(&values[5]);
        pDescriptor->get_BitOrder(&values[6]);
        pDescriptor->get_Side(&values[7]);
        return values;
    }

    IRasterBlock* pDescriptor = nullptr;
};

// Known texts count up from 0 in each field, and a text that is not known gives -1. Interleave
// differs: the last row expects 2 there, the same value as for Plane. That row also shows that
// case matters, as "none" is not "None".
TEST_F(CopyMetaTest, TextsBecomeTheirValuesAndUnknownTextsTheOtherValue) {
    struct Case {
        Texts texts;
        std::vector<LONG> values;
    } const cases[] = {
        {{u"None", u"RGB", u"Pixel", u"TopDown", u"LeftRight", u"BlackIsZero", u"MSBFirst", u"Front"},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {{u"JPG", u"BGR", u"Line", u"BottomUp", u"RightLeft", u"WhiteIsZero", u"LSBFirst", u"Back"},
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {{u"Group4", u"SingleChannel", u"Plane", u"x", u"x", u"x", u"x", u"Both"},
         {2, 2, 2, -1, -1, -1, -1, 2}},
        // Comparisons are exact.
        {{u"none", u"rgb", u"", u"topdown", u"", u"", u"", u"front"}, {-1, -1, 2, -1, -1, -1, -1, -1}},
    };
    for (const Case& test : cases) {
        // Starting from a failure code proves that the copy itself writes S_OK.
        HRESULT hr = E_UNEXPECTED;
        EXPECT_TRUE(Copy(Meta(test.texts, u""), true, &hr));
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(TextValues(), test.values) << static_cast<const void*>(&test);
    }
}

TEST_F(CopyMetaTest, IntegersTakeTheirDefaultsAndABlocksLinesAddUp) {
    const Texts front{u"None",      u"RGB",         u"Pixel",    u"TopDown",
                      u"LeftRight", u"BlackIsZero", u"MSBFirst", u"Front"};
    HRESULT hr = E_UNEXPECTED;
    ASSERT_TRUE(Copy(Meta(front, u""), true, &hr));
    LONG lValue = 0;
    // Pairs a getter, as a member pointer, with the value expected when its element is absent.
    // LinesPerSide and Width fall back to 0, the other six to -1.
    struct Default {
        HRESULT (STDMETHODCALLTYPE IRasterBlock::*get)(LONG*);
        LONG lExpected;
    } const defaults[] = {{&IRasterBlock::get_LinesPerSide, 0},  {&IRasterBlock::get_Alignment, -1},
                          {&IRasterBlock::get_BytesPerLine, -1}, {&IRasterBlock::get_Page, -1},
                          {&IRasterBlock::get_Width, 0},         {&IRasterBlock::get_BitsPerPixel, -1},
                          {&IRasterBlock::get_LineOffset, -1},   {&IRasterBlock::get_NumberOfLines, -1}};
    for (const Default& field : defaults) {
        (pDescriptor->*field.get)(&lValue);
        EXPECT_EQ(lValue, field.lExpected);
    }
    // A block's first chunk sets the offset and the lines, a later one adds its lines only.
    ASSERT_TRUE(
        Copy(Meta(front, u"<LineOffset>40</LineOffset><NumberOfLines>30</NumberOfLines>"), true, &hr));
    ASSERT_TRUE(
        Copy(Meta(front, u"<LineOffset>70</LineOffset><NumberOfLines>12</NumberOfLines>"), false, &hr));
    // The offset stays 40, not 70, and the lines are 30 + 12 = 42. The first chunk must replace
    // the -1 left by the copy above: adding to it would give 41.
    pDescriptor->get_LineOffset(&lValue);
    EXPECT_EQ(lValue, 40);
    pDescriptor->get_NumberOfLines(&lValue);
    EXPECT_EQ(lValue, 42);
}

TEST_F(CopyMetaTest, AMissingTextEndsTheCopyNamingIt) {
    const std::u16string text =
        u"<Result><Format><Compression>JPG</Compression><Pixels>RGB</Pixels></Format></Result>";
    // Starts as S_OK so that the E_FAIL below can only come from the copy.
    HRESULT hr = S_OK;
    EXPECT_FALSE(Copy(text, true, &hr));
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(Logged("CopyMetaToRasterBlock failed to read Interleave"));
    LONG lValue = 0;
    // Compression comes before the missing Interleave and keeps its new value: fields are written
    // as they are read, and a failed copy leaves the descriptor partly filled.
    pDescriptor->get_Compression(&lValue);
    EXPECT_EQ(lValue, kCompressionJpg);
}

} // namespace
} // namespace halsvc_scanner_tests
