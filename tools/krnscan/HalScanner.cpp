// HalScanner: the in-process HAL opened with its pipeline-module face, and the lock, the Control calls, the
// settings and the Produce passed on to it, each answer in the program's terms.
#include "tools/krnscan/HalScanner.h"

#include "tools/krnscan/HalFailure.h"

#include "platform/atl/ccombstr.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

namespace krnscan {

// Wraps an opened in-process HAL so that its calls answer as a DriverAnswer, except Produce, which
// hands back the bare HRESULT. Locking and the Control codes go through the HAL itself, while
// Configure and Produce go through the module interface that Open queries from it. The calls rely
// on an Open that succeeded, since neither pointer is checked again.
DriverAnswer HalAnswer(HRESULT hr, const char* what) {
    return HalFailure(hr, what);
}

std::unique_ptr<HalScanner> HalScanner::Open(const InstalledScanner& scanner, std::string* error,
                                             HRESULT* pOpenResult) {
    std::unique_ptr<HalScanner> hal(new HalScanner());
    hal->m_hal = scannerstack::InprocHal::Open(scanner, error, pOpenResult);
    if (hal->m_hal == nullptr) {
        return nullptr;
    }
    const HRESULT hr =
        hal->m_hal->HAL()->QueryInterface(IID_IKRNModule, reinterpret_cast<void**>(&hal->m_pModule));
    if (FAILED(hr)) {
        *error = "the in-process HAL has no pipeline-module face (" + scannerstack::HexCode(hr) + ")";
        // Returning here destroys the half-built object; its destructor copes, because nothing is
        // locked and a failed QueryInterface leaves the module pointer null.
        return nullptr;
    }
    return hal;
}

HalScanner::~HalScanner() {
    // Lock and module are given back in this body because m_hal, a member, is destroyed only after
    // it ends.
    if (m_bLocked) {
        Unlock();
    }
    if (m_pModule != nullptr) {
        m_pModule->Release();
    }
}

DriverAnswer HalScanner::Control(LONG lCC, const std::u16string& in, std::u16string* out) {
    return HalAnswer(m_hal->Control(lCC, in, out), "the HAL");
}

DriverAnswer HalScanner::Lock(DWORD dwTimeout) {
    LONG lStatus = 0;
    const HRESULT hr =
        m_hal->HAL()->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, dwTimeout);
    // Kept for the destructor, which unlocks only what a Lock really took.
    m_bLocked = SUCCEEDED(hr);
    return HalAnswer(hr, "LockScanner");
}

DriverAnswer HalScanner::Unlock() {
    LONG lStatus = 0;
    // Cleared whatever UnlockScanner answers, so that the destructor does not unlock a second
    // time.
    m_bLocked = false;
    return HalAnswer(m_hal->HAL()->UnlockScanner(&lStatus), "UnlockScanner");
}

DriverAnswer HalScanner::SupportedSettings(std::u16string* settings) {
    return Control(KRNHAL_CC_GET_SUPPORTED, {}, settings);
}

DriverAnswer HalScanner::Configure(const std::u16string& settings) {
    const CComBSTR strSettings(settings);
    return HalAnswer(m_pModule->Configure(nullptr, nullptr, 0, nullptr, strSettings), "the settings");
}

DriverAnswer HalScanner::SetCurrentSettings(const std::u16string& settings) {
    // The driver's call has no output text, so the HAL's is empty whatever the driver answered.
    std::u16string unused;
    return Control(KRNHAL_CC_SET_CURRENT, settings, &unused);
}

DriverAnswer HalScanner::CurrentSettings(std::u16string* settings) {
    return Control(KRNHAL_CC_GET_CURRENT, {}, settings);
}

HRESULT HalScanner::Produce(IRasterBlocks* pPayload) {
    return m_pModule->Produce(pPayload);
}

} // namespace krnscan
