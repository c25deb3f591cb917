// Opening a scanner for a scan with chosen settings, loading patterned sheets, and reading chunks
// and whole jobs.
#include "ScanJobFixture.h"

#include "platform/kernel32/clock.h"

namespace lld_core_tests {

void ScanJobTest::SetUp() {
    CoreTest::SetUp();
    ASSERT_TRUE(platform::SetClockSpeed(1));
}

std::unique_ptr<CScanTestScanner> ScanJobTest::OpenForScan(const ScanSettingsChoice& choice) {
    Plug();
    return OpenPlugged(choice);
}

std::unique_ptr<CScanTestScanner> ScanJobTest::OpenPlugged(const ScanSettingsChoice& choice) {
    auto lld = std::make_unique<CScanTestScanner>(path);
    EXPECT_EQ(lld->OpenScanner(), LLD_SUCCESS);
    Lock(*lld);
    CComBSTR bstrSupported;
    EXPECT_EQ(lld->GetScannerSupportedString(&bstrSupported), LLD_SUCCESS);
    // The length comes from SysStringLen, so the text is taken by its stored length, not up to the
    // first null.
    const std::u16string strChosen = testing_support::ChooseScanSettings(
        std::u16string(bstrSupported.m_str, SysStringLen(bstrSupported)), choice);
    // The checks here are EXPECTs because a fatal ASSERT cannot be used in a function that returns
    // a value; after a failure the caller still gets the object.
    EXPECT_FALSE(strChosen.empty());
    CComBSTR bstrChosen(strChosen.c_str());
    const LLDError lSet = lld->SetScannerCurrentString(bstrChosen);
    // An adjusted value passes too, so the settings in force may differ from the choice; Geometry
    // therefore reads the window, not the choice.
    EXPECT_TRUE(lSet == LLD_SUCCESS || lSet == LLD_VALUE_ADJUSTED) << lSet;
    return lld;
}

SideGeometry ScanJobTest::Geometry(CScanTestScanner& lld) {
    const WindowDescriptor& window = lld.FrontWindow();
    SideGeometry geometry;
    // Window sizes count 1/1200 inch: a width of 10200 at 200 dpi gives 10200 * 200 / 1200 = 1700
    // pixels. The product is formed in 64 bits so that it cannot wrap, and a fraction is dropped.
    geometry.dwPixels = static_cast<DWORD>(static_cast<ULONGLONG>(window.dwWidth) * window.wXRes / 1200);
    geometry.dwLines = static_cast<DWORD>(static_cast<ULONGLONG>(window.dwLength) * window.wYRes / 1200);
    geometry.dwBytesPerLine = BytesPerLineOf(geometry.dwPixels, window.byBitsPerPixel);
    return geometry;
}

BYTE ScanJobTest::Pattern(int iSheet, int iSide, std::size_t offset) {
    // Without the last term the bytes would repeat every 256 offsets. Sheet 2, back, offset 300:
    // 62 + 101 + 2100 + 1 = 2264, kept as 216.
    return static_cast<BYTE>(iSheet * 31 + iSide * 101 + offset * 7 + offset / 251);
}

void ScanJobTest::LoadSheets(CScanTestScanner& lld, int iCount) {
    // Both sides take the front window's size, so load after the settings are chosen.
    const std::size_t size = Geometry(lld).Bytes();
    // Numbering restarts at 1 on each call, so a second load repeats the first one's patterns.
    for (int iSheet = 1; iSheet <= iCount; ++iSheet) {
        sim::Bytes front(size);
        sim::Bytes back(size);
        for (std::size_t i = 0; i < size; ++i) {
            front[i] = Pattern(iSheet, 0, i);
            back[i] = Pattern(iSheet, 1, i);
        }
        scanner->GetHopper().Load(sim::MakeSheet(std::move(front), std::move(back)));
    }
}

Chunk ScanJobTest::ReadChunk(CKRNEngineLLD& lld, SIZE_T stBufferSize) {
    return ReadChunkFrom(lld, stBufferSize);
}

std::vector<Chunk> ScanJobTest::ReadJob(CKRNEngineLLD& lld, SIZE_T stBufferSize, int iMaxChunks) {
    std::vector<Chunk> chunks;
    for (int i = 0; i < iMaxChunks; ++i) {
        chunks.push_back(ReadChunk(lld, stBufferSize));
        // The ending chunk is already stored, so the caller finds the error or job end in the last
        // element.
        if (chunks.back().lCode != LLD_SUCCESS || chunks.back().dwBoundary == kBoundaryJobEnd) {
            break;
        }
    }
    return chunks;
}

} // namespace lld_core_tests
