// The in-process HAL that a scanner's driver key names (INPROC_CLSID), created in this process
// and opened on the scanner's HAL service class (HAL_CLSID) with the HAL identity XML, as an
// imaging application or a panel host takes the scanner. Going away closes it and lets it go.
#pragma once

#include <memory>
#include <string>

#include "interfaces/KRNHAL.h"
#include "tools/scannerstack/InstalledScanner.h"

namespace scannerstack {

class InprocHal {
public:
    // Null, with a one-line reason, when the object cannot be created or the open is refused;
    // *pOpenResult (when given) then holds the open's HRESULT (S_OK when the object was not made).
    static std::unique_ptr<InprocHal> Open(const InstalledScanner& scanner, std::string* error,
                                           HRESULT* pOpenResult = nullptr);
    ~InprocHal();
    InprocHal(const InprocHal&) = delete;
    InprocHal& operator=(const InprocHal&) = delete;

    IKRNHAL* HAL() const { return m_pHAL; }
    // A control code with its input text; *out (when given) receives the answer text.
    HRESULT Control(LONG lCC, const std::u16string& in, std::u16string* out);

private:
    InprocHal() = default;

    IKRNHAL* m_pHAL = nullptr;
};

// "0x0000000C".
std::string HexCode(HRESULT hr);
// A HAL call's status as a user reads it, with what answered it: the HAL's own statuses (the
// scanner is busy, the driver refused) by their meaning, any other by its code.
std::string HalStatusText(HRESULT hr, const char* what);
// Why an open of the scanner failed, as "; <reason>" to follow the failure: what the process that
// owns a scanner on the USB bus found (its node, and who holds it), or else that the scanner-power
// event the driver waits for is not set; empty when neither tells.
std::string OpenRefusalNote(const std::u16string& devicePath);

} // namespace scannerstack
