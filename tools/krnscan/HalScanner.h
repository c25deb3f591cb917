// The program's way to the scanner as an imaging application takes it: the in-process HAL that
// the scanner's driver key names, opened on the scanner's HAL service class, locked, configured through its
// pipeline-module face and read page by page into raster blocks of the raster memory manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNPipeline.h"
#include "interfaces/RasterMemoryManager.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/scannerstack/InprocHal.h"
#include "tools/scannerstack/InstalledScanner.h"

namespace krnscan {

using scannerstack::InstalledScanner;
using scannerstack::InstalledScanners;

class HalScanner {
public:
    // Creates the in-process HAL of the scanner and opens it; null with a one-line reason, and
    // *pOpenResult (when given) the open's HRESULT (KRNHAL_E_BUSY: the scanner is in use).
    static std::unique_ptr<HalScanner> Open(const InstalledScanner& scanner, std::string* error,
                                            HRESULT* pOpenResult = nullptr);
    ~HalScanner();
    HalScanner(const HalScanner&) = delete;
    HalScanner& operator=(const HalScanner&) = delete;

    DriverAnswer Lock(DWORD dwTimeout);
    DriverAnswer Unlock();
    DriverAnswer SupportedSettings(std::u16string* settings);
    // The settings through the pipeline-module face, which also makes the metadata buffer.
    DriverAnswer Configure(const std::u16string& settings);
    // The settings through KRNHAL_CC_SET_CURRENT. The HAL hands back no Result of the driver's:
    // a value adjusted and a document refused both answer 12 (KRNHAL_E_LLD_FAILED).
    DriverAnswer SetCurrentSettings(const std::u16string& settings);
    // The driver's current settings (KRNHAL_CC_GET_CURRENT).
    DriverAnswer CurrentSettings(std::u16string* settings);
    // One page (or as much of it as the blocks hold) into the payload's blocks: the HRESULT of
    // the pipeline module's Produce.
    HRESULT Produce(IRasterBlocks* pPayload);

private:
    HalScanner() = default;
    DriverAnswer Control(LONG lCC, const std::u16string& in, std::u16string* out);

    std::unique_ptr<scannerstack::InprocHal> m_hal;
    IKRNModule* m_pModule = nullptr;
    bool m_bLocked = false;
};

// What a failed HAL call answers in the program's terms.
DriverAnswer HalAnswer(HRESULT hr, const char* what);

} // namespace krnscan
