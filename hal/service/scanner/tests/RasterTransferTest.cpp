// Read on the scanner object: a duplex job of the simulated scanner read into a client's raster
// blocks and metadata buffer, at each session level, with the job's end and what ends a call early.
#include "ScannerFixture.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

#include "hal/service/scanner/connection/OpenInProgress.h"
#include "hal/service/tests/ClientRasterBlocks.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLD.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/text/unicode.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/ScanLLDModule.h"
#include "testing/support/ScanSettingsChoice.h"

namespace halsvc_scanner_tests {
namespace {

constexpr unsigned kSheets = 2;
// Grey at 100 dpi: a side is a few chunks of the driver's 262144 bytes.
constexpr ULONGLONG kBlockSize = 262144;
constexpr ULONGLONG kMetaSize = 0x100000;
// What PrepareScan answers on an empty feeder.
constexpr LONG kNoPaper = 7;

class RasterTransferTest : public ScannerTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScannerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(InstallRasterMemory());
        scanner->LoadSheets(kSheets, true);
        pHal = MakeObject();
        ASSERT_NE(pHal, nullptr);
        ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
        const std::u16string settings = testing_support::ChooseScanSettings(
            Control(pHal, KRNHAL_CC_GET_SUPPORTED).strOut, testing_raster::DuplexGreyLetter());
        ASSERT_FALSE(settings.empty());
        ASSERT_EQ(Control(pHal, KRNHAL_CC_SET_CURRENT, &settings).hr, S_OK);
    }

    void MakeBuffers(ULONGLONG blockCount = 64, ULONGLONG metaSize = kMetaSize) {
        std::string error;
        ASSERT_TRUE(buffers.Make(kBlockSize, blockCount, metaSize, &error)) << error;
    }

    HRESULT Read(LONG lLevel, bool bWithMeta = true) {
        buffers.Reset();
        CComBSTR raster(buffers.RasterName().c_str());
        CComBSTR meta(bWithMeta ? buffers.MetaName().c_str() : u"None");
        return pHal->Read(raster, meta, lLevel);
    }

    // A Read of pHal from another process that arrives while another object's open runs further
    // up the thread: it waits parked, and is answered when the parked requests are served.
    std::shared_ptr<SentAnswer> ReadBehindAnOpen(const platform::ComCaller& caller, LONG lLevel) {
        buffers.Reset();
        CComBSTR raster(buffers.RasterName().c_str());
        CComBSTR meta(buffers.MetaName().c_str());
        const COpenInProgress open;
        return CallFromAnotherProcess(caller, [&] { return pHal->Read(raster, meta, lLevel); });
    }

    IKRNHAL* pHal = nullptr;
    testing_raster::ClientRasterBuffers buffers;
};

TEST_F(RasterTransferTest, ReadIsRefusedUnlockedAndOutsideTheSessionLevels) {
    MakeBuffers();
    EXPECT_EQ(Read(kBoundarySheetEnd), KRNHAL_E_NOT_LOCKED);
    EXPECT_TRUE(Logged("raw_Read HAL is not locked"));
    ASSERT_EQ(Lock(pHal), S_OK);
    for (LONG lLevel : {kBoundaryInsideSide - 1, kBoundaryJobEnd + 1, -1}) {
        EXPECT_EQ(Read(lLevel), KRNHAL_E_BAD_SESSION_LEVEL) << lLevel;
    }
    EXPECT_FALSE(module.scan.IsSet());
    EXPECT_TRUE(buffers.Filled().empty());
}

TEST_F(RasterTransferTest, ADuplexJobArrivesSheetBySheetUntilItsEnd) {
    MakeBuffers();
    ASSERT_EQ(Lock(pHal), S_OK);
    testing_raster::SideAssembly sides;
    std::string error;
    for (unsigned sheet = 1; sheet <= kSheets; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        ASSERT_EQ(Read(kBoundarySheetEnd), S_OK);
        const std::vector<testing_raster::DeliveredBlock> blocks = buffers.Filled();
        ASSERT_GT(blocks.size(), 2u);
        ASSERT_TRUE(sides.Add(blocks, &error)) << error;
        // One chunk a block: the sides in progress, the front's end, the sheet's end; the last
        // sheet's last chunk ends the job with code 0.
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
            EXPECT_TRUE(blocks[i].boundary == kBoundaryInsideSide || blocks[i].boundary == kBoundarySideEnd)
                << i;
            EXPECT_EQ(blocks[i].boundary == kBoundarySideEnd,
                      blocks[i].side == kSideFront && blocks[i + 1].side == kSideBack)
                << i;
        }
        EXPECT_EQ(blocks.back().boundary, sheet == kSheets ? kBoundaryJobEnd : kBoundarySheetEnd);
        EXPECT_EQ(buffers.BlocksBoundary(), blocks.back().boundary);

        // The metadata of every chunk, and the background data with the first call only.
        krn_interfaces::MetaDataContents meta;
        ASSERT_TRUE(buffers.MetaData(&meta));
        EXPECT_EQ(meta.text.rfind(u"<Operation>", 0), 0u);
        EXPECT_EQ(testing_raster::CountResults(meta.text), blocks.size());
        EXPECT_EQ(meta.sideCode, krn_interfaces::kMetaDataSideBoth);
        EXPECT_EQ(meta.extra.empty(), sheet != 1);
    }
    EXPECT_EQ(sides.Order(), (std::vector<std::string>{"1F", "1B", "2F", "2B"}));
    EXPECT_TRUE(module.scan.IsSet());

    // The next Read starts a job on an empty feeder: the failure's code and boundary are in the
    // blocks, and its Result in the metadata.
    EXPECT_EQ(Read(kBoundarySheetEnd), E_FAIL);
    EXPECT_EQ(buffers.FirstBlockErrorCode(), kNoPaper);
    EXPECT_EQ(buffers.BlocksBoundary(), kBoundaryJobEnd);
    krn_interfaces::MetaDataContents meta;
    ASSERT_TRUE(buffers.MetaData(&meta));
    EXPECT_EQ(testing_raster::CountResults(meta.text), 1u);
    EXPECT_TRUE(Logged("raw_Read failed to read from the LLD: Error=0x00000007"));

    // Until the owner unlocks, no other client can open the scanner.
    IKRNHAL* pOther = MakeObject();
    EXPECT_EQ(Control(pOther, KRNHAL_CC_OPEN).hr, KRNHAL_E_BUSY);
    EXPECT_EQ(Unlock(pHal), S_OK);
    EXPECT_FALSE(module.scan.IsSet());
}

TEST_F(RasterTransferTest, EachLevelEndsAtItsBoundary) {
    MakeBuffers();
    ASSERT_EQ(Lock(pHal), S_OK);
    // Level 1: one chunk. Level 2: the rest of the front side. Level 3: the back side.
    struct Step {
        LONG lLevel;
        LONG lLastBoundary;
        LONG lSide;
    } const steps[] = {{1, 1, kSideFront}, {2, 2, kSideFront}, {3, 3, kSideBack}};
    testing_raster::SideAssembly sides;
    std::string error;
    for (const Step& step : steps) {
        ASSERT_EQ(Read(step.lLevel), S_OK) << step.lLevel;
        const std::vector<testing_raster::DeliveredBlock> blocks = buffers.Filled();
        ASSERT_FALSE(blocks.empty());
        if (step.lLevel == 1) {
            EXPECT_EQ(blocks.size(), 1u);
        }
        EXPECT_EQ(blocks.back().boundary, step.lLastBoundary) << step.lLevel;
        EXPECT_EQ(blocks.back().side, step.lSide) << step.lLevel;
        ASSERT_TRUE(sides.Add(blocks, &error)) << error;
    }
    EXPECT_EQ(sides.FinishedSides(), 2u);
}

TEST_F(RasterTransferTest, BlocksThatRunOutEndTheCallAndTheNextCallGoesOn) {
    MakeBuffers(2);
    ASSERT_EQ(Lock(pHal), S_OK);
    testing_raster::SideAssembly sides;
    std::string error;
    ASSERT_EQ(Read(kBoundarySheetEnd, false), S_OK);
    std::vector<testing_raster::DeliveredBlock> blocks = buffers.Filled();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks.back().boundary, kBoundaryInsideSide);
    ASSERT_TRUE(sides.Add(blocks, &error)) << error;
    // Without a metadata buffer nothing was written there.
    krn_interfaces::MetaDataContents meta;
    EXPECT_FALSE(buffers.MetaData(&meta));
    for (int call = 0; call < 8 && sides.FinishedSides() < 2; ++call) {
        ASSERT_EQ(Read(kBoundarySheetEnd, false), S_OK);
        ASSERT_TRUE(sides.Add(buffers.Filled(), &error)) << error;
    }
    EXPECT_EQ(sides.Order(), (std::vector<std::string>{"1F", "1B"}));
}

TEST_F(RasterTransferTest, MetadataThatDoesNotFitFailsTheCallAndLeavesNoHeader) {
    // Room for the metadata of one chunk, not for a sheet's.
    MakeBuffers(64, 12 * 1024);
    ASSERT_EQ(Lock(pHal), S_OK);
    ASSERT_EQ(Read(kBoundaryInsideSide), S_OK);
    krn_interfaces::MetaDataContents meta;
    ASSERT_TRUE(buffers.MetaData(&meta));
    EXPECT_EQ(testing_raster::CountResults(meta.text), 1u);

    EXPECT_EQ(Read(kBoundarySheetEnd), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(buffers.MetaData(&meta)) << "the previous call's header is still there";
    EXPECT_TRUE(Logged("raw_Read the meta data does not fit the metadata buffer"));
    // The chunks read before the stop stay in their blocks.
    EXPECT_FALSE(buffers.Filled().empty());
}

TEST_F(RasterTransferTest, AGoneClientOrAStoppingServiceEndsTheJobAndFreesTheDevice) {
    struct Case {
        const char* name;
        bool bClientGone;
        HRESULT hrExpected;
    } const cases[] = {{"client gone", true, RPC_E_CALL_CANCELED},
                       {"service stopping", false, CO_E_SERVER_STOPPING}};
    MakeBuffers();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(Lock(pHal), S_OK);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        HRESULT hr = E_UNEXPECTED;
        {
            // The request's connection: the client's end is closed from the start.
            const platform::ComCallScope scope(
                platform::ComCaller{4242, static_cast<std::uint32_t>(::geteuid()), ends[0]}, 1);
            if (test.bClientGone) {
                ::close(ends[1]);
                ends[1] = -1;
            }
            module.bStopping = !test.bClientGone;
            hr = Read(kBoundaryJobEnd);
            module.bStopping = false;
        }
        ::close(ends[0]);
        if (ends[1] >= 0) {
            ::close(ends[1]);
        }
        EXPECT_EQ(hr, test.hrExpected);
        // The first chunk was read, then the call stopped and let the device go.
        EXPECT_EQ(buffers.Filled().size(), 1u);
        EXPECT_FALSE(module.scan.IsSet());
        ScannerPtr other = MakeScanner();
        LONG lStatus = 0;
        EXPECT_EQ(Control(*other, KRNHAL_CC_OPEN).hr, S_OK);
        EXPECT_EQ(other->raw_LockScanner(4343, &lStatus, 0), S_OK);
        EXPECT_EQ(other->raw_UnlockScanner(&lStatus), S_OK);
        EXPECT_EQ(Control(*other, KRNHAL_CC_CLOSE).hr, S_OK);
    }
}

TEST_F(RasterTransferTest, ABufferKeptFromTheLastReadServesOnlyTheAccountThatOpenedIt) {
    MakeBuffers();
    ASSERT_EQ(Lock(pHal), S_OK);
    const std::uint32_t uSelf = static_cast<std::uint32_t>(::geteuid());
    const std::uint32_t uOther = uSelf == 65534 ? 65533 : 65534;
    {
        const platform::ComCallScope scope(platform::ComCaller{4242, uSelf}, 1);
        ASSERT_EQ(Read(kBoundaryInsideSide), S_OK);
    }
    // Another account may not open the buffers, so it does not get them from the last Read either.
    {
        const platform::ComCallScope scope(platform::ComCaller{4343, uOther}, 1);
        EXPECT_TRUE(FAILED(Read(kBoundaryInsideSide)));
    }
    const platform::ComCallScope scope(platform::ComCaller{4242, uSelf}, 1);
    EXPECT_EQ(Read(kBoundaryInsideSide), S_OK);
}

// Served later, outside its caller's call, a parked Read still opens the buffers only as its caller
// could: another account's Read fails as it does when served at once.
TEST_F(RasterTransferTest, AParkedReadIsServedWithItsCallersRights) {
    MakeBuffers();
    ASSERT_EQ(Lock(pHal), S_OK);
    const std::uint32_t uSelf = static_cast<std::uint32_t>(::geteuid());
    struct Case {
        const char* name;
        std::uint32_t uUser;
        HRESULT hr;
    } const cases[] = {{"another account", uSelf == 65534 ? 65533u : 65534u, E_ACCESSDENIED},
                       {"the buffers' account", uSelf, S_OK}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::shared_ptr<SentAnswer> sent = ReadBehindAnOpen(platform::ComCaller{4343, test.uUser}, 1);
        EXPECT_FALSE(sent->hr.has_value()) << "the Read ran on top of the open";
        module.parked.ServeWaiting();
        EXPECT_EQ(sent->hr, std::optional<HRESULT>(test.hr));
        EXPECT_EQ(buffers.Filled().size(), test.hr == S_OK ? 1u : 0u);
    }
}

// A Read parked behind another object's open, whose own object is unlocked, closed or opened
// again before it is served, answers as a Read after that call does: the object is not locked.
TEST_F(RasterTransferTest, AParkedReadAnswersAsAReadAfterItsObjectsNextCall) {
    MakeBuffers();
    const platform::ComCaller self{4242, static_cast<std::uint32_t>(::geteuid())};
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
    } const cases[] = {
        {"unlock", [this] { return Unlock(pHal); }},
        {"close", [this] { return Control(pHal, KRNHAL_CC_CLOSE).hr; }},
        {"open", [this] { return Control(pHal, KRNHAL_CC_OPEN).hr; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
        ASSERT_EQ(Lock(pHal), S_OK);
        const std::shared_ptr<SentAnswer> sent = ReadBehindAnOpen(self, 1);
        EXPECT_EQ(test.call(), S_OK);
        module.parked.ServeWaiting();
        EXPECT_EQ(sent->hr, std::optional<HRESULT>(KRNHAL_E_NOT_LOCKED));
        EXPECT_TRUE(buffers.Filled().empty());
    }
    EXPECT_TRUE(Logged("raw_Read HAL is not locked"));
}

// A second Read of the object while its Read runs (from another thread of the client, between
// two chunks) is refused and takes nothing of the running Read's metadata.
TEST_F(RasterTransferTest, ASecondReadOfTheObjectLeavesTheRunningReadsMetadata) {
    MakeBuffers();
    testing_raster::ClientRasterBuffers second;
    std::string error;
    ASSERT_TRUE(second.Make(kBlockSize, 4, kMetaSize, &error)) << error;
    ASSERT_EQ(Lock(pHal), S_OK);
    std::optional<HRESULT> hrSecond;
    module.onStoppingAsked = [&] {
        if (!hrSecond) {
            CComBSTR raster(second.RasterName().c_str());
            CComBSTR meta(second.MetaName().c_str());
            hrSecond = pHal->Read(raster, meta, kBoundarySheetEnd);
        }
    };
    ASSERT_EQ(Read(kBoundarySheetEnd), S_OK);
    module.onStoppingAsked = nullptr;
    EXPECT_EQ(hrSecond, std::optional<HRESULT>(E_FAIL));
    EXPECT_TRUE(Logged("raw_Read another Read of this object is in progress"));
    const std::size_t blocks = buffers.Filled().size();
    ASSERT_GT(blocks, 1u);
    krn_interfaces::MetaDataContents meta;
    ASSERT_TRUE(buffers.MetaData(&meta));
    EXPECT_EQ(testing_raster::CountResults(meta.text), blocks);
    EXPECT_TRUE(second.Filled().empty());
}

TEST_F(RasterTransferTest, ADriverThatNeverDeliversBytesIsNotAskedForEver) {
    MakeBuffers(64);
    const std::filesystem::path target =
        std::filesystem::path(test_files::Host(test_scanlld::CommonFilesFolder())) / "emptyread.dll";
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::copy_file(KRN_EMPTYREAD_MODULE, target,
                                           std::filesystem::copy_options::overwrite_existing, ec));
    ScannerPtr empty = MakeScanner(u"emptyread.dll");
    ASSERT_TRUE(empty->IsBound());
    LONG lStatus = 0;
    ASSERT_EQ(empty->raw_LockScanner(4242, &lStatus, 0), S_OK);
    buffers.Reset();
    CComBSTR raster(buffers.RasterName().c_str());
    CComBSTR meta(buffers.MetaName().c_str());
    EXPECT_EQ(empty->raw_Read(raster, meta, kBoundarySheetEnd), E_FAIL);
    EXPECT_TRUE(Logged("raw_Read the LLD returned 8 chunks without bytes in a row"));
    EXPECT_EQ(buffers.Filled().size(), 8u);
    empty->raw_UnlockScanner(&lStatus);
}

// What a client finds after each Read of a job, as one digest a call: the answer, the metadata
// buffer's text, extra data and side code, and every filled block's descriptor and bytes. The
// digests were taken from the transfer as it stood before its per-chunk work was made cheaper:
// a change in how the service builds what it hands back must not change a byte of it.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

template <class T> std::uint64_t FnvOf(const T& value, std::uint64_t hash) {
    return Fnv1a(&value, sizeof value, hash);
}

TEST_F(RasterTransferTest, EveryCallHandsBackTheSameBytesAsBefore) {
    MakeBuffers();
    ASSERT_EQ(Lock(pHal), S_OK);
    struct Call {
        LONG lLevel;
        bool bWithMeta;
        HRESULT hr;
        std::uint64_t digest;
    } const calls[] = {
        // One chunk a call, as the scan program reads, then the rest of the sheet in one call,
        // one chunk without metadata, the rest of the job, and the job after it on an empty
        // feeder (the driver's failure and its Result).
        {kBoundaryInsideSide, true, S_OK, 0x76ae7b577956f00aull},
        {kBoundaryInsideSide, true, S_OK, 0xbdaf91cdbe708fefull},
        {kBoundarySideEnd, true, S_OK, 0x79a56bf819fabac1ull},
        {kBoundarySheetEnd, true, S_OK, 0x3f1fe916a4f71490ull},
        {kBoundaryInsideSide, false, S_OK, 0xd9283fab43d84a9full},
        {kBoundaryJobEnd, true, S_OK, 0x8649ed1ff5510cf2ull},
        {kBoundarySheetEnd, true, E_FAIL, 0x683188a946a49c1cull},
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        const Call& call = calls[i];
        const HRESULT hr = Read(call.lLevel, call.bWithMeta);
        EXPECT_EQ(hr, call.hr) << "call " << i;
        std::uint64_t digest = FnvOf(hr, 14695981039346656037ull);
        krn_interfaces::MetaDataContents meta;
        const bool bMeta = buffers.MetaData(&meta);
        digest = FnvOf(bMeta, digest);
        if (bMeta) {
            digest = Fnv1a(meta.text.data(), meta.text.size() * sizeof(char16_t), digest);
            digest = Fnv1a(meta.extra.data(), meta.extra.size(), digest);
            digest = FnvOf(meta.sideCode, digest);
        }
        digest = FnvOf(buffers.BlocksBoundary(), digest);
        for (const testing_raster::DeliveredBlock& block : buffers.Filled()) {
            digest = Fnv1a(block.properties.data(), block.properties.size() * sizeof(LONG), digest);
            digest = Fnv1a(block.bytes.data(), block.bytes.size(), digest);
        }
        EXPECT_EQ(digest, call.digest) << "call " << i << ", metadata text:\n"
                                       << platform::Utf16ToUtf8(meta.text);
    }
}

} // namespace
} // namespace halsvc_scanner_tests
