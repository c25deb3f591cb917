// The scan job without a scanner object: the job built on a command layer bound to the simulated
// scanner, settings set up as the model sets them, and a host that records what the job asks of
// the scanner object. It reads whole jobs, hands its state to the host, and takes the steps a
// model may override from the host.
#include <memory>
#include <string>
#include <vector>

#include "ChunkRead.h"
#include "CoreFixture.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/core/read/ScanJob.h"
#include "lld/device/access/ProductTable.h"
#include "lld/device/access/USBDevice.h"
#include "platform/kernel32/clock.h"
#include "testing/support/ScanSettingsChoice.h"

namespace lld_core_tests {
namespace {

using testing_support::ScanSettingsChoice;

constexpr DWORD kChunkCap = 262144;

// The scanner object as the job sees it: the state, boundary and pending condition kept here, the
// overridable steps passed back to the job unless a test replaces PrepareScan's result.
class CRecordingHost : public IScanJobHost {
public:
    explicit CRecordingHost(CUSBDevice& device) : m_Device(device) {}

    ScannerState State() const override { return eState; }
    void SetState(ScannerState eNew) override { eState = eNew; }
    DWORD NextBoundary() const override { return dwNextBoundary; }
    void SetNextBoundary(DWORD dwBoundary) override { dwNextBoundary = dwBoundary; }
    LLDError PendingPageCondition() const override { return lPending; }
    void SetPendingPageCondition(LLDError lCode) override { lPending = lCode; }
    LLDError PrepareScan() override {
        ++iPrepareCalls;
        return lPrepareResult != LLD_SUCCESS ? lPrepareResult : pJob->PrepareScan();
    }
    bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                          const std::u16string& strDocumentSourceID, bool bBack) override {
        ++iMetadataCalls;
        return pJob->GenerateMetaData(dwBytes, bEndOfImage, pstrMetaData, strDocumentSourceID, bBack);
    }
    LLDError CancelOperation() override { return LLD_SUCCESS; }
    std::u16string GetLastErrorString(LLDError) override { return u"OK"; }
    void FlushKeyEvents() override { ++iFlushes; }
    void SetDeviceTimeout(DWORD dwMilliseconds) override { m_Device.SetTimeout(dwMilliseconds); }
    DWORD DeviceTimeout() const override { return 10000; }
    DWORD ChunkCap(bool) const override { return kChunkCap; }
    bool CancelRequested() const override { return false; }
    HANDLE CancelEvent() const override { return nullptr; }
    BYTE* NewBackground(DWORD dwLength) override {
        background.assign(dwLength, 0);
        return background.data();
    }
    void KeepMetadata(BSTR bstrMetadata) override {
        strKept.assign(bstrMetadata, SysStringLen(bstrMetadata));
    }

    CScanJob* pJob = nullptr;
    ScannerState eState = ScannerState::Locked;
    DWORD dwNextBoundary = kBoundaryJobEnd;
    LLDError lPending = LLD_SUCCESS;
    LLDError lPrepareResult = LLD_SUCCESS;
    int iPrepareCalls = 0;
    int iMetadataCalls = 0;
    int iFlushes = 0;
    std::vector<BYTE> background;
    std::u16string strKept;

private:
    CUSBDevice& m_Device;
};

// The scanner object's log client: the job writes its lines under the object's feature.
class CJobLog : public CLogClient {
public:
    CJobLog() : CLogClient(u"KRN Engine LLD") {}
};

// The job's steps that a test runs one at a time.
class CStepJob : public CScanJob {
public:
    using CScanJob::CScanJob;
    using CScanJob::ReadFailed;
};

class ScanJobOnCommandsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The job's waits run on the clock at its normal speed (ScanJobFixture.h says why).
        ASSERT_TRUE(platform::SetClockSpeed(1));
        module_resources::SetMetadataId(IDR_XML_METADATA_TEMPLATE);
        Plug();
        device.SetUniqueName(path);
        ASSERT_TRUE(device.Open(true));
        ASSERT_TRUE(commands.SetDevice(&device));
        device.SetTimeout(10000);
        settings.m_strModel = u"QL8872";
        settings.m_dwUsbProductId = engine_commands::kModelProductId;
        settings.m_dwUsbVendorId = engine_commands::kCompatibleVendorId;
        settings.m_dwMaxScanWidth = 8500;
        settings.m_dwMaxLongLength = 100000;
        settings.m_dwMinWidth = 1900;
        settings.m_dwMinLength = 2130;
        ASSERT_TRUE(settings.Init());
        host.pJob = &job;
    }

    void Choose(const ScanSettingsChoice& choice) {
        CComBSTR bstrSupported;
        bstrSupported.Attach(settings.GetSupported());
        ASSERT_TRUE(bstrSupported);
        const std::u16string strChosen = testing_support::ChooseScanSettings(
            std::u16string(bstrSupported.m_str, SysStringLen(bstrSupported)), choice);
        ASSERT_FALSE(strChosen.empty());
        const LLDError lSet = settings.SetCurrent(CComBSTR(strChosen.c_str()));
        ASSERT_TRUE(lSet == LLD_SUCCESS || lSet == LLD_VALUE_ADJUSTED) << lSet;
    }

    // Sheets of the front window's size whose every byte names its sheet, side and offset.
    std::size_t LoadSheets(int iCount) {
        const WindowDescriptor& window = *settings.GetWindowDescription(false, false);
        const DWORD dwPixels =
            static_cast<DWORD>(static_cast<ULONGLONG>(window.dwWidth) * window.wXRes / 1200);
        const DWORD dwLines =
            static_cast<DWORD>(static_cast<ULONGLONG>(window.dwLength) * window.wYRes / 1200);
        const std::size_t size =
            static_cast<std::size_t>(BytesPerLineOf(dwPixels, window.byBitsPerPixel)) * dwLines;
        for (int iSheet = 1; iSheet <= iCount; ++iSheet) {
            sim::Bytes sides[2] = {sim::Bytes(size), sim::Bytes(size)};
            for (int iSide = 0; iSide < 2; ++iSide) {
                for (std::size_t i = 0; i < size; ++i) {
                    sides[iSide][i] = Pattern(iSheet, iSide, i);
                }
            }
            scanner->GetHopper().Load(sim::MakeSheet(std::move(sides[0]), std::move(sides[1])));
        }
        return size;
    }
    static BYTE Pattern(int iSheet, int iSide, std::size_t offset) {
        return static_cast<BYTE>(iSheet * 31 + iSide * 101 + offset * 7 + offset / 251);
    }

    Chunk Read(SIZE_T stBufferSize) { return ReadChunkFrom(job, stBufferSize); }

    CUSBDevice device;
    CEngineInterface commands;
    CScannerSettings_Eng settings;
    CRecordingHost host{device};
    CJobLog logClient;
    CStepJob job{commands, settings, logClient, host};
};

// A duplex job of two sheets: every side arrives whole and in order, the sides' boundaries say
// where the sheet stands, and the job leaves the host as a finished job leaves the scanner object:
// locked, no job, the key events drained, the last chunk's metadata kept.
TEST_F(ScanJobOnCommandsTest, ADuplexJobDeliversEverySideAndEndsOnTheHost) {
    ScanSettingsChoice choice;
    choice.sides = ScanSettingsChoice::Sides::Duplex;
    Choose(choice);
    const std::size_t size = LoadSheets(2);
    std::vector<BYTE> sides[2][2];
    std::vector<DWORD> sideEnds;
    Chunk last;
    int iReads = 0;
    for (int i = 0; i < 200; ++i) {
        ++iReads;
        last = Read(64 * 1024);
        ASSERT_EQ(last.lCode, LLD_SUCCESS) << "chunk " << i;
        ASSERT_FALSE(last.strMeta.empty());
        const int iSheet = static_cast<int>(job.State().dwPageNumber) - 1;
        ASSERT_LT(iSheet, 2);
        std::vector<BYTE>& side = sides[iSheet][job.State().iCurrentSide];
        side.insert(side.end(), last.bytes.begin(), last.bytes.end());
        if (last.dwBoundary != kBoundaryInsideSide) {
            sideEnds.push_back(last.dwBoundary);
        }
        if (last.dwBoundary == kBoundaryJobEnd) {
            break;
        }
        EXPECT_EQ(host.eState, ScannerState::Scanning);
    }
    EXPECT_EQ(sideEnds,
              (std::vector<DWORD>{kBoundarySideEnd, kBoundarySheetEnd, kBoundarySideEnd, kBoundaryJobEnd}));
    for (int iSheet = 0; iSheet < 2; ++iSheet) {
        for (int iSide = 0; iSide < 2; ++iSide) {
            ASSERT_EQ(sides[iSheet][iSide].size(), size) << iSheet << "/" << iSide;
            for (std::size_t i = 0; i < size; ++i) {
                ASSERT_EQ(sides[iSheet][iSide][i], Pattern(iSheet + 1, iSide, i)) << i;
            }
        }
    }
    EXPECT_EQ(host.iPrepareCalls, 1);
    EXPECT_EQ(host.iMetadataCalls, iReads);
    EXPECT_EQ(host.eState, ScannerState::Locked);
    EXPECT_EQ(host.dwNextBoundary, kBoundaryJobEnd);
    EXPECT_GE(host.iFlushes, 1);
    EXPECT_EQ(host.strKept, last.strMeta);
    EXPECT_FALSE(host.background.empty());
}

// The first Read prepares the job through the host, where a model may override the preparation:
// its failure ends the job there, with its code, and nothing is read.
TEST_F(ScanJobOnCommandsTest, APreparationTheHostFailsEndsTheJobWithItsCode) {
    Choose(ScanSettingsChoice{});
    LoadSheets(1);
    host.lPrepareResult = LLD_NOT_READY;
    const Chunk chunk = Read(64 * 1024);
    EXPECT_EQ(chunk.lCode, LLD_NOT_READY);
    EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(chunk.bytes.empty());
    EXPECT_EQ(host.iPrepareCalls, 1);
    EXPECT_EQ(host.iMetadataCalls, 0);
    EXPECT_EQ(host.eState, ScannerState::Locked);
    EXPECT_EQ(scanner->GetHopper().Count(), 1u);
}

// A Read of a scanner that is not locked is refused before the job does anything.
TEST_F(ScanJobOnCommandsTest, AReadOfAnUnlockedScannerIsRefused) {
    host.eState = ScannerState::Open;
    const Chunk chunk = Read(1024);
    EXPECT_EQ(chunk.lCode, LLD_WRONG_SEQUENCE);
    EXPECT_EQ(host.iPrepareCalls, 0);
    EXPECT_EQ(host.eState, ScannerState::Open);
}

// The device ends a side through the sense of a failed read (end of medium) while the job holds a
// part line of it: the part line, at the buffer's start already and counted in the side's bytes,
// is the side's last chunk. A failed image read never carries that sense through the command
// layer (it takes end of medium as a short read itself), so the step runs on its own here, with
// the device answering the job's REQUEST SENSE so.
TEST_F(ScanJobOnCommandsTest, ASideEndedThroughTheSenseHandsOutTheHeldPartLine) {
    ScanSettingsChoice choice;
    choice.sides = ScanSettingsChoice::Sides::Duplex;
    Choose(choice);
    LoadSheets(1);
    ASSERT_EQ(job.PrepareScan(), LLD_SUCCESS);
    ScanJobState& state = job.State();
    state.iCurrentSide = kFrontSide;
    state.abyPartLine[kFrontSide].assign(37, 0xA5);
    state.aullBytesRead[kFrontSide] = 1037;
    sim::Sense endOfMedium;
    endOfMedium.eom = true;
    scanner->Sense().SetPending(endOfMedium);

    std::vector<BYTE> buffer(1000);
    SIZE_T stSize = buffer.size();
    DWORD dwBoundary = kBoundaryInsideSide;
    BlockRead block(buffer.data(), &stSize, &dwBoundary);
    BlockStep step = BlockStep::Proceed;
    EXPECT_EQ(job.ReadFailed(block, &step), LLD_SUCCESS);
    EXPECT_EQ(stSize, 37u);
    EXPECT_EQ(dwBoundary, kBoundarySideEnd);
    EXPECT_TRUE(state.abyPartLine[kFrontSide].empty());
    EXPECT_EQ(state.aullBytesReadCopy[kFrontSide], 1037u);
    EXPECT_TRUE(state.abSideDone[kFrontSide]);
}

} // namespace
} // namespace lld_core_tests
