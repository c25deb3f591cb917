// The program's way to the scanner as an imaging application takes it: the in-process HAL that
// the scanner's driver key names (INPROC_CLSID), created in this process, opened on the scanner's
// HAL service class (HAL_CLSID), locked, configured through its pipeline-module face and read page
// by page into raster blocks of the raster memory manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNPipeline.h"
#include "interfaces/RasterMemoryManager.h"
#include "tools/krnscan/ScannerDriver.h"

namespace krnscan {

// An installed scanner as its driver key records it.
struct InstalledScanner {
    std::u16string devicePath;   // SymbolicName
    std::u16string friendlyName; // FriendlyName
    std::u16string halClass;     // HAL_CLSID, in braces
    std::u16string inprocClass;  // INPROC_CLSID, in braces
};

// The imaging-class driver keys that name a HAL service, in the order of their key names.
std::vector<InstalledScanner> InstalledScanners();

class HalScanner {
public:
    // Creates the in-process HAL of the scanner and opens it; null with a one-line reason.
    static std::unique_ptr<HalScanner> Open(const InstalledScanner& scanner, std::string* error);
    ~HalScanner();
    HalScanner(const HalScanner&) = delete;
    HalScanner& operator=(const HalScanner&) = delete;

    DriverAnswer Lock(DWORD dwTimeout);
    DriverAnswer Unlock();
    DriverAnswer SupportedSettings(std::u16string* settings);
    // The settings through the pipeline-module face, which also makes the metadata buffer.
    DriverAnswer Configure(const std::u16string& settings);
    // The settings through KRNHAL_CC_SET_CURRENT, answered with the driver's own Result.
    DriverAnswer SetCurrentSettings(const std::u16string& settings);
    // One page (or as much of it as the blocks hold) into the payload's blocks: the HRESULT of
    // the pipeline module's Produce.
    HRESULT Produce(IRasterBlocks* pPayload);

private:
    HalScanner() = default;
    DriverAnswer Control(LONG lCC, const std::u16string& in, std::u16string* out);

    IKRNHAL* m_pHAL = nullptr;
    IKRNModule* m_pModule = nullptr;
    bool m_bLocked = false;
};

// What a failed HAL call answers in the program's terms.
DriverAnswer HalAnswer(HRESULT hr, const char* what);

} // namespace krnscan
