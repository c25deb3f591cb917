// ReadWithMetadataTimed: the scanner object opened, locked and set with the options, its metadata step timed
// by an override, and each Read's metadata handed to MetadataSteps, a call of the service ending with each
// side.
#include "bench/MetadataTimedRun.h"

#include "bench/DriverReadRun.h"
#include "bench/MetadataSteps.h"
#include "bench/RunFigures.h"
#include "interfaces/ScanLLD.h"
#include "lld/core/scanner/ScannerLLD.h"
#include "tools/krnscan/ScanSettings.h"

namespace bench {
namespace {

// The model's scanner object with the time of each chunk's metadata added up.
class MetadataTimedScanner : public CScannerLLD {
public:
    using CScannerLLD::CScannerLLD;

    // Wraps the core's own metadata step, adding each call's real and processor time to the two
    // sums and passing its result through.
    bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                          const std::u16string& strDocumentSourceID, bool bBack) override {
        return Timed(&m_metadataSeconds, &m_metadataCpuSeconds, [&] {
            return CScannerLLD::GenerateMetaData(dwBytes, bEndOfImage, pstrMetaData, strDocumentSourceID,
                                                 bBack);
        });
    }

    double MetadataSeconds() const { return m_metadataSeconds; }
    double MetadataCpuSeconds() const { return m_metadataCpuSeconds; }

private:
    double m_metadataSeconds = 0;
    double m_metadataCpuSeconds = 0;
};

// Takes over the BSTR: copies it, frees it and nulls the caller's pointer, so that it is not freed
// twice. A null BSTR has length 0 and gives an empty text.
std::u16string TakeText(BSTR* text) {
    std::u16string copy(*text, SysStringLen(*text));
    SysFreeString(*text);
    *text = nullptr;
    return copy;
}

// Opens and locks the scanner, reads its supported settings, applies the options to them and sets
// the outcome as current. The first step that fails ends it with false.
bool SetUp(MetadataTimedScanner& lld, const krnscan::ScanOptions& options, std::string* error) {
    DWORD dwTimeout = kLockTimeout;
    BSTR supported = nullptr;
    if (lld.OpenScanner() != LLD_SUCCESS || lld.LockScanner(&dwTimeout, sizeof(dwTimeout)) != LLD_SUCCESS ||
        lld.GetScannerSupportedString(&supported) != LLD_SUCCESS) {
        SysFreeString(supported);
        *error = "the scanner object cannot be opened and locked";
        return false;
    }
    const std::optional<std::u16string> settings =
        krnscan::ApplyScanOptions(TakeText(&supported), options, false, error);
    if (!settings) {
        return false;
    }
    // The BSTR is freed before the answer is looked at, so both outcomes release it.
    BSTR text = SysAllocStringLen(settings->data(), static_cast<UINT>(settings->size()));
    const LLDError lSet = lld.SetScannerCurrentString(text);
    SysFreeString(text);
    if (lSet != LLD_SUCCESS) {
        *error = "the scanner object refused the settings";
        return false;
    }
    return true;
}

} // namespace

void ReadWithMetadataTimed(const std::u16string& path, const krnscan::ScanOptions& options,
                           RunFigures* figures, std::u16string* firstResult) {
    const Clock::time_point start = Clock::now();
    MetadataTimedScanner lld(path);
    // Make and SetUp get figures->failure to write their reason into, so a plain return is enough
    // here; no chunk has been read yet.
    const std::unique_ptr<MetadataSteps> steps = MetadataSteps::Make(&figures->failure);
    if (steps == nullptr || !SetUp(lld, options, &figures->failure)) {
        return;
    }
    double stepSeconds = 0;
    double stepCpuSeconds = 0;
    bool bStepsPassed = true;
    figures->setUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ReadJob(
        [&](BYTE* pbyBuffer, SIZE_T stCapacity, krnscan::DriverChunk* chunk) {
            // Goes in as the buffer's capacity and comes back as the chunk's byte count.
            SIZE_T stSize = stCapacity;
            BSTR meta = nullptr;
            DWORD dwBoundary = 0;
            const LLDError lResult = lld.Read(pbyBuffer, &stSize, &meta, &dwBoundary);
            chunk->stBytes = stSize;
            chunk->dwBoundary = dwBoundary;
            // A call of the service ends with a side (inside a side: the side goes on).
            if (lResult == LLD_SUCCESS) {
                // The &= does not short-circuit: chunks after a refused one still go through the
                // steps and are timed, while the failure sticks.
                bStepsPassed &=
                    steps->Chunk(meta, dwBoundary != kBoundaryInsideSide, &stepSeconds, &stepCpuSeconds);
            }
            // Must come after the steps, since TakeText frees meta. It runs after a failed Read
            // too, so a text handed out there is also freed. This parse is not part of
            // stepSeconds.
            chunk->meta = krnscan::ParseChunkMetadata(TakeText(&meta), &chunk->metaError);
            return krnscan::DriverAnswer{lResult,
                                         lResult == LLD_SUCCESS ? u"" : u"the driver core's Read failed"};
        },
        figures);
    if (firstResult != nullptr) {
        *firstResult = steps->FirstResult();
    }
    // Two separate parts are added: the driver's making of the metadata and the later steps on it.
    // With 0.2 s and 0.3 s the figure is 0.5 s.
    figures->metadataSeconds = lld.MetadataSeconds() + stepSeconds;
    figures->metadataCpuSeconds = lld.MetadataCpuSeconds() + stepCpuSeconds;
    // A failure already noted is kept, as it came first.
    if (!bStepsPassed && figures->failure.empty()) {
        figures->failure = "a chunk's metadata did not pass the service's and the client's steps";
    }
    lld.UnlockScanner();
    lld.CloseScanner();
}

} // namespace bench
