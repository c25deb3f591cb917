// The metadata of each chunk of a job: address, format and geometry from the window and the
// settings, the side's totals at its end, the back side's sources, JPEG transfer, and the same
// text whether the prepared template or the whole document work made it.
#include "ScanJobFixture.h"
#include "interfaces/ChunkMetadataPaths.h"
#include "lld/core/read/MetadataCache.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace lld_core_tests {
namespace {

// Runs jobs on a simulated scanner and compares the XML text that comes with each chunk against
// values computed from the side's geometry and from running totals. Most tests open a driver with
// chosen settings, load sheets and read the job to its end, in that order; two then call Metadata
// directly on the job state that run left behind. UseMetadataCache switches between the prepared
// template and the whole document work, so both can be held to the same result. CMetadataCache is
// also tested alone, without a scanner. Number turns counts into the decimal UTF-16 text the
// elements hold.
std::u16string Number(std::uint64_t ullValue) {
    const std::string strDigits = std::to_string(ullValue);
    return std::u16string(strDigits.begin(), strDigits.end());
}

TEST_F(ScanJobTest, EachChunkOfADuplexColourJobIsDescribed) {
    ScanSettingsChoice choice;
    choice.sides = Sides::Duplex;
    choice.strStream = u"Color";
    auto lld = OpenForScan(choice);
    const SideGeometry side = Geometry(*lld);
    LoadSheets(*lld, 2);
    // Small enough that a side may take several reads, so that offsets and the fields filled in at
    // a side's end can both be checked.
    const SIZE_T stBuffer = 100000;
    const std::vector<Chunk> chunks = ReadJob(*lld, stBuffer);
    ASSERT_FALSE(chunks.empty());

    // Bytes of the current side delivered before the chunk being checked. It starts again at 0 for
    // each side, while the page and image numbers run on through the job.
    std::uint64_t ullSideBytes = 0;
    int iPage = 1;
    int iImage = 1;
    bool bBack = false;
    for (const Chunk& chunk : chunks) {
        ASSERT_EQ(chunk.lCode, LLD_SUCCESS);
        const std::u16string& meta = chunk.strMeta;
        // The division is exact only because uncompressed chunks hold whole lines; a chunk ending
        // inside a line would be counted one line short.
        const std::uint64_t ullLines = chunk.bytes.size() / side.dwBytesPerLine;
        EXPECT_EQ(ElementText(meta, u"Page"), Number(iPage));
        EXPECT_EQ(ElementText(meta, u"Image"), Number(iImage));
        EXPECT_EQ(ElementText(meta, u"Side"), bBack ? u"Back" : u"Front");
        EXPECT_EQ(ElementText(meta, u"ScanMode"), u"Duplex");
        EXPECT_EQ(ElementText(meta, u"DocumentSource"), u"ADF");
        EXPECT_EQ(ElementText(meta, u"ImageSource"), bBack ? u"Back1" : u"Front1");
        EXPECT_EQ(ElementText(meta, u"Stream"), bBack ? u"Color2" : u"Color1");
        // The total does not yet include this chunk, so it is the position of the chunk's first
        // byte: 0 for a side's first chunk, then the size of all chunks before it.
        EXPECT_EQ(ElementText(meta, u"ByteOffset"), Number(ullSideBytes));
        EXPECT_EQ(ElementText(meta, u"LineOffset"), Number(ullSideBytes / side.dwBytesPerLine));
        EXPECT_EQ(ElementText(meta, u"NumberOfBytes"), Number(chunk.bytes.size()));
        EXPECT_EQ(ElementText(meta, u"NumberOfLines"), Number(ullLines));
        EXPECT_EQ(ElementText(meta, u"USB_VID"), u"F2C4");
        EXPECT_EQ(ElementText(meta, u"USB_PID"), u"01B3");
        EXPECT_EQ(ElementText(meta, u"Compression"), u"None");
        EXPECT_EQ(ElementText(meta, u"Pixels"), u"RGB");
        EXPECT_EQ(ElementText(meta, u"Interleave"), u"Pixel");
        EXPECT_EQ(ElementText(meta, u"BitsPerPixel"), u"24");
        EXPECT_EQ(ElementText(meta, u"BytesPerLine"), Number(side.dwBytesPerLine));
        EXPECT_EQ(ElementText(meta, u"Width"), Number(side.dwPixels));
        EXPECT_EQ(ElementText(meta, u"X"), u"200");
        EXPECT_EQ(ElementText(meta, u"Y"), u"200");
        EXPECT_EQ(ElementText(meta, u"EstimateLength"), Number(side.dwLines));
        EXPECT_EQ(ElementText(meta, u"EstimateImageSize"), Number(side.Bytes()));
        // Must come after the offset checks and before the boundary check, which clears the total
        // for the next side.
        ullSideBytes += chunk.bytes.size();
        // Length and image size are 0 until the side has ended. The estimates checked above carry
        // the expected size in the meantime.
        if (chunk.dwBoundary == kBoundaryInsideSide) {
            EXPECT_EQ(ElementText(meta, u"Length"), u"0");
            EXPECT_EQ(ElementText(meta, u"ImageSize"), u"0");
            continue;
        }
        EXPECT_EQ(ElementText(meta, u"Length"), Number(side.dwLines));
        EXPECT_EQ(ElementText(meta, u"ImageSize"), Number(side.Bytes()));
        // The side is complete: offsets restart, each side is an image of its own, and the page
        // number moves on only once a back side is done.
        ullSideBytes = 0;
        ++iImage;
        bBack = !bBack;
        if (!bBack) {
            ++iPage;
        }
    }
    // Two duplex sheets give front, back, front, back. The page goes up after each back, from 1 to
    // 2 to 3, so any other value means a side was lost or added.
    EXPECT_EQ(iPage, 3);
}

// The prepared template gives the very text the whole document work gives.
TEST_F(ScanJobTest, PreparedTemplateGivesTheDocumentsText) {
    for (const char16_t* pszStream : {u"Mono", u"Gray", u"Color"}) {
        ScanSettingsChoice choice;
        choice.sides = Sides::Duplex;
        choice.strStream = pszStream;
        // Index 0 collects the texts made with the prepared template, index 1 those made without
        // it, in chunk order over both jobs.
        std::vector<std::u16string> texts[2];
        for (const bool bCached : {true, false}) {
            auto lld = OpenForScan(choice);
            lld->UseMetadataCache(bCached);
            // The second job is described by what the first prepared.
            for (int iJob = 0; iJob < 2; ++iJob) {
                LoadSheets(*lld, 2);
                // A third of a side per read forces at least three chunks per side, so first,
                // middle and last chunks are all compared.
                for (const Chunk& chunk : ReadJob(*lld, Geometry(*lld).Bytes() / 3)) {
                    texts[bCached ? 0 : 1].push_back(chunk.strMeta);
                }
            }
        }
        // Two sheets of two sides with three chunks each make 12 texts a job, 24 over two jobs.
        // Without this check two empty lists would compare as equal.
        EXPECT_GE(texts[0].size(), 24u);
        EXPECT_EQ(texts[0], texts[1]);
    }
}

// What was prepared for one job's settings is not used once the settings change.
TEST_F(ScanJobTest, NewSettingsGiveNewlyPreparedMetadata) {
    ScanSettingsChoice choice;
    choice.strStream = u"Gray";
    auto lld = OpenForScan(choice);
    LoadSheets(*lld, 1);
    const std::vector<Chunk> grey = ReadJob(*lld, 1 << 20);
    ASSERT_FALSE(grey.empty());
    EXPECT_EQ(ElementText(grey.front().strMeta, u"BitsPerPixel"), u"8");

    CComBSTR bstrSupported;
    // The new settings are built from the driver's own supported string. The length is passed on
    // explicitly below instead of relying on a terminator.
    ASSERT_EQ(lld->GetScannerSupportedString(&bstrSupported), LLD_SUCCESS);
    choice.strStream = u"Color";
    CComBSTR bstrColour(testing_support::ChooseScanSettings(
                            std::u16string(bstrSupported.m_str, SysStringLen(bstrSupported)), choice)
                            .c_str());
    const LLDError lSet = lld->SetScannerCurrentString(bstrColour);
    // An adjusted value still counts as set; what matters here is that the settings text has
    // changed on the same open driver.
    ASSERT_TRUE(lSet == LLD_SUCCESS || lSet == LLD_VALUE_ADJUSTED) << lSet;
    LoadSheets(*lld, 1);
    const std::vector<Chunk> colour = ReadJob(*lld, 1 << 20);
    ASSERT_FALSE(colour.empty());
    EXPECT_EQ(ElementText(colour.front().strMeta, u"BitsPerPixel"), u"24");
    // The first and last chunk must agree on the stream, and it must differ from the grey job's. A
    // form left over from the first job would still name the grey stream and 8 bits.
    EXPECT_EQ(ElementText(colour.front().strMeta, u"Stream"), ElementText(colour.back().strMeta, u"Stream"));
    EXPECT_NE(ElementText(colour.front().strMeta, u"Stream"), ElementText(grey.front().strMeta, u"Stream"));
}

// What was prepared holds while the settings text and the document source stay: a change count
// that moved on a text written back as it was keeps it, another text or source drops it. A form
// serves only the job values it was made with.
TEST(MetadataCacheTest, PreparedFormsLastAsLongAsTheirSettingsText) {
    CComBSTR bstrFirst(u"<Settings a=\"1\"/>");
    CComBSTR bstrOther(u"<Settings a=\"2\"/>");
    const MetadataJobInputs job{};
    CMetadataCache cache;
    // Stores a fresh form under key 0. The template is moved into the cache, so each call has to
    // prepare a new one.
    const auto prepare = [&] {
        CMetadataTemplate prepared;
        ASSERT_TRUE(prepared.Prepare(u"<Result/>", false));
        cache.Store(0, false, job, std::move(prepared));
    };
    // Each step is judged against the one before it. Steps one and two only move the change count,
    // step three brings another text, step four changes the source at the same count, and step
    // five again moves only the count.
    const struct {
        ULONG ulChanges;
        BSTR bstrSettings;
        std::u16string strSource;
        bool bKept;
    } steps[] = {{1, bstrFirst, u"DS1", true},
                 {2, bstrFirst, u"DS1", true},
                 {3, bstrOther, u"DS1", false},
                 {3, bstrOther, u"DS2", false},
                 {4, bstrOther, u"DS2", true}};
    // Sets the state the first step is compared with: count 0, the first text and source DS1.
    cache.Validate(0, bstrFirst, u"DS1");
    prepare();
    for (const auto& step : steps) {
        cache.Validate(step.ulChanges, step.bstrSettings, step.strSource);
        EXPECT_EQ(cache.Find(0, false, job) != nullptr, step.bKept) << step.ulChanges;
        // Stores again after every step, so that the next one has something to lose. After the
        // drop in step three, step four would otherwise find nothing whatever Validate did.
        prepare();
    }

    // Each copy differs from the stored job in a single value, so a comparison that left out any
    // one of these three would return the form and fail.
    MetadataJobInputs otherWindow = job;
    otherWindow.descriptor.wYRes = 300;
    MetadataJobInputs otherMode = job;
    otherMode.bySourceMode = 1;
    MetadataJobInputs otherGamma = job;
    otherGamma.bGammaIdentity = false;
    for (const MetadataJobInputs& other : {otherWindow, otherMode, otherGamma}) {
        EXPECT_EQ(cache.Find(0, false, other), nullptr);
    }
    // The misses above must not have removed the stored form. The first argument is part of the
    // key too: nothing was stored under 1.
    EXPECT_NE(cache.Find(0, false, job), nullptr);
    EXPECT_EQ(cache.Find(1, false, job), nullptr);
}

TEST_F(ScanJobTest, JpegTransferCountsBytesAndDropsTheLineFields) {
    ScanSettingsChoice choice;
    choice.strStream = u"Gray";
    choice.bJpeg = true;
    auto lld = OpenForScan(choice);
    // Makes sure that JPEG was really negotiated; with an uncompressed window the checks below
    // would test the wrong case.
    ASSERT_NE(lld->FrontWindow().byCompressionType, 0);
    LoadSheets(*lld, 1);
    const std::vector<Chunk> chunks = ReadJob(*lld, 10001);
    ASSERT_GE(chunks.size(), 2u);
    // JPEG data are not cut to whole lines, so the first chunk fills the buffer to its last byte
    // and the second one starts at 10001.
    EXPECT_EQ(chunks[0].bytes.size(), 10001u);
    const std::u16string& second = chunks[1].strMeta;
    EXPECT_EQ(ElementText(second, u"Compression"), u"JPG");
    // With JPEG the line offset carries the byte offset, as the two checks show.
    EXPECT_EQ(ElementText(second, u"LineOffset"), u"10001");
    EXPECT_EQ(ElementText(second, u"ByteOffset"), u"10001");
    // Searches for the tag itself, because the element has to be absent and not merely empty.
    EXPECT_EQ(second.find(u"<NumberOfLines>"), std::u16string::npos);
    EXPECT_EQ(second.find(u"<BytesPerLine>"), std::u16string::npos);
}

// What the HAL service and the scan program read of a chunk's metadata is what the driver writes:
// each place once in a colour chunk (every format field present), and the two the service
// reads with a default of its own not at all.
TEST_F(ScanJobTest, EveryPlaceTheCallersReadIsInTheMetadata) {
    namespace paths = metadata_paths;
    ScanSettingsChoice choice;
    choice.strStream = u"Color";
    auto lld = OpenForScan(choice);
    LoadSheets(*lld, 1);
    const std::vector<Chunk> chunks = ReadJob(*lld, 1 << 20);
    ASSERT_FALSE(chunks.empty());
    MSXML6StoreSTL store;
    ASSERT_TRUE(store.LoadXML(chunks.front().strMeta.c_str()));
    // Counts the matches of a path. It goes back to the root first, since the previous count left
    // the store on another node; a successful SelectNode already stands on the first match, hence
    // the do loop.
    auto count = [&](const char16_t* pszPath) {
        int iFound = 0;
        store.GoRoot();
        if (store.SelectNode(pszPath)) {
            do {
                ++iFound;
            } while (store.GoNextMatch());
        }
        return iFound;
    };
    for (const char16_t* pszPath : {paths::kPage,
                                    paths::kImage,
                                    paths::kSide,
                                    paths::kLineOffset,
                                    paths::kNumberOfLines,
                                    paths::kByteOffset,
                                    paths::kNumberOfBytes,
                                    paths::kImageFromTheStream,
                                    paths::kPixels,
                                    paths::kInterleave,
                                    paths::kAlignment,
                                    paths::kCompression,
                                    paths::kLineOrder,
                                    paths::kPixelOrder,
                                    paths::kPixelGender,
                                    paths::kBitOrder,
                                    paths::kBytesPerLine,
                                    paths::kBitsPerPixel,
                                    paths::kTop,
                                    paths::kLeft,
                                    paths::kWidth,
                                    paths::kLength,
                                    paths::kXResolution,
                                    paths::kYResolution,
                                    paths::kEstimateImageSize,
                                    paths::kImageSize}) {
        EXPECT_EQ(count(pszPath), 1) << platform::Utf16ToUtf8(pszPath);
    }
    for (const char16_t* pszPath : {paths::kLinesPerSide, paths::kSideOrder}) {
        EXPECT_EQ(count(pszPath), 0) << platform::Utf16ToUtf8(pszPath);
    }
}

// Sizes and offsets of a long document pass 4 GiB without wrapping.
TEST_F(ScanJobTest, MetadataSizesAreSixtyFourBit) {
    auto lld = OpenForScan({});
    LoadSheets(*lld, 1);
    ASSERT_EQ(ReadJob(*lld, 1 << 20).back().lCode, LLD_SUCCESS);
    // Above 4294967296, so a 32-bit total would wrap to 705032704 and show up in the text.
    const std::uint64_t ullBig = 5000000000ULL;
    // Overwrites the counters of a finished job, because reading that much data would take too
    // long. The job has to be run first, or there would be no job state to describe.
    lld->Job().aullBytesReadCopy[kFrontSide] = ullBig;
    lld->Job().aullLinesDelivered[kFrontSide] = ullBig / 50;
    for (const bool bCached : {true, false}) {
        lld->UseMetadataCache(bCached);
        CComBSTR bstrMeta;
        ASSERT_TRUE(lld->Metadata(1000, true, &bstrMeta, u"ADF", false));
        const std::u16string strMeta(bstrMeta.m_str, SysStringLen(bstrMeta));
        EXPECT_EQ(ElementText(strMeta, u"ImageSize"), u"5000000000");
        // The byte total already includes the chunk being described, so its offset is 5000000000
        // less its 1000 bytes.
        EXPECT_EQ(ElementText(strMeta, u"ByteOffset"), u"4999999000");
    }
}

// The document source's ID goes into the query as a literal: a quote in it cannot change what
// the query selects.
TEST_F(ScanJobTest, DocumentSourceIdIsQuotedInTheQuery) {
    auto lld = OpenForScan({});
    LoadSheets(*lld, 1);
    ASSERT_EQ(ReadJob(*lld, 1 << 20).back().lCode, LLD_SUCCESS);
    // Turns the prepared template off, so that each call goes through the document work and its
    // query.
    lld->UseMetadataCache(false);
    struct Case {
        const char16_t* pszId;
        bool bFound;
    };
    // Pasted unescaped between double quotes, the second ID would close the literal and add a path
    // that finds the ADF item after all. The last one holds both kinds of quote, which no single
    // XPath literal can express.
    for (const Case& c : {Case{u"ADF", true}, Case{u"ADF\"] | //Item[@ID=\"ADF", false}, Case{u"AD'F", false},
                          Case{u"A\"D'F", false}}) {
        // A new string for each case, so that the null check after a failed call cannot see text
        // from the case before.
        CComBSTR bstrMeta;
        EXPECT_EQ(lld->Metadata(100, false, &bstrMeta, c.pszId, false), c.bFound);
        EXPECT_EQ(!!bstrMeta, c.bFound);
    }
}

} // namespace
} // namespace lld_core_tests
