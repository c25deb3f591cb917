// Scan jobs against the simulated scanner in this process: a scanner object opened and locked with
// the settings a test chooses, sheets whose bytes follow one rule, and the chunks of a job read
// until it ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChunkRead.h"
#include "CoreFixture.h"
#include "testing/support/ScanSettingsChoice.h"

namespace lld_core_tests {

using testing_support::ScanSettingsChoice;
using Sides = ScanSettingsChoice::Sides;

// The scanner object with the job state and the metadata step in reach of the tests, and a
// metadata step that fails on demand.
class CScanTestScanner : public CScannerLLD {
public:
    using CScannerLLD::CScannerLLD;
    using CScannerLLD::PrepareScan;
    using CScannerLLD::WaitForDataBuffer;
    bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                          const std::u16string& strDocumentSourceID, bool bBack) override {
        return !m_bFailMetadata &&
               CScannerLLD::GenerateMetaData(dwBytes, bEndOfImage, pstrMetaData, strDocumentSourceID, bBack);
    }
    void FailMetadata(bool bFail) { m_bFailMetadata = bFail; }
    const WindowDescriptor& FrontWindow() { return *m_Settings.GetWindowDescription(false, false); }
    ScanJobState& Job() { return m_ScanJob.State(); }
    void UseMetadataCache(bool bUse) { m_ScanJob.UseMetadataCache(bUse); }
    bool Metadata(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMeta, const std::u16string& strSourceId,
                  bool bBack) {
        return GenerateMetaData(dwBytes, bEndOfImage, pstrMeta, strSourceId, bBack);
    }

private:
    bool m_bFailMetadata = false;
};

// One side of a page as the device scans it.
struct SideGeometry {
    DWORD dwPixels = 0;
    DWORD dwBytesPerLine = 0;
    DWORD dwLines = 0;
    std::size_t Bytes() const { return static_cast<std::size_t>(dwBytesPerLine) * dwLines; }
};

class ScanJobTest : public CoreTest {
protected:
    // A job's reads run on the clock at its normal speed: the driver's waits for the device (100 s
    // for the unit to be ready, for data to be buffered) must not run out while a loaded machine
    // holds this process or the simulated device back. The clock cannot stop for a whole job,
    // since the driver pauses between its queries; a test of a wait's time-out steps it instead.
    void SetUp() override;
    // Plugged, opened, locked, with the choice as current settings.
    std::unique_ptr<CScanTestScanner> OpenForScan(const ScanSettingsChoice& choice);
    // The same for the scanner plugged already.
    std::unique_ptr<CScanTestScanner> OpenPlugged(const ScanSettingsChoice& choice);
    SideGeometry Geometry(CScanTestScanner& lld);
    // The byte at offset of a side (0 front, 1 back) of sheet (from 1).
    static BYTE Pattern(int iSheet, int iSide, std::size_t offset);
    // Sheets of the window's size; the back carries its own pattern.
    void LoadSheets(CScanTestScanner& lld, int iCount);
    Chunk ReadChunk(CKRNEngineLLD& lld, SIZE_T stBufferSize);
    // Chunks until the job ends (boundary 6) or an error; at most iMaxChunks.
    std::vector<Chunk> ReadJob(CKRNEngineLLD& lld, SIZE_T stBufferSize, int iMaxChunks = 2000);
};

} // namespace lld_core_tests
