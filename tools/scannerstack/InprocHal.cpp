// Creating and opening the in-process HAL of a scanner's driver key, the scanner's power checked first, and
// the open's status told in words.
#include "tools/scannerstack/InprocHal.h"

#include <cstdio>

#include "platform/atl/ccombstr.h"
#include "platform/text/unicode.h"
#include "platform/usb/remote/open_refusal.h"
#include "platform/win32.h"
#include "sim/program/ScannerPowerEvent.h"

namespace scannerstack {

std::string HexCode(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string HalStatusText(HRESULT hr, const char* what) {
    if (hr == KRNHAL_E_BUSY) {
        return "the scanner is in use by another application";
    }
    if (hr == KRNHAL_E_LLD_FAILED) {
        return std::string(what) + ": the driver refused";
    }
    return std::string(what) + " answered " + HexCode(hr);
}

namespace {

// The driver opens the scanner only while this is set.
bool ScannerPowerIsOn(const std::u16string& devicePath) {
    const std::u16string name = scannersim::ScannerPowerEventName(devicePath);
    HANDLE hEvent = name.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (hEvent == nullptr) {
        return false;
    }
    const bool bSet = WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
    CloseHandle(hEvent);
    return bSet;
}

} // namespace

std::string OpenRefusalNote(const std::u16string& devicePath) {
    if (const std::string reason = platform::UsbOpenRefusal(devicePath); !reason.empty()) {
        return "; " + reason;
    }
    // The driver then refuses the open without trying the scanner: whoever holds it, whatever the
    // account may open, nothing else was found out.
    if (!ScannerPowerIsOn(devicePath)) {
        return "; the driver opens no scanner while its scanner-power event is not set, which the "
               "scanner's HAL service sets while it runs and finds the scanner (a scan through the HAL "
               "starts the service)";
    }
    return {};
}

std::unique_ptr<InprocHal> InprocHal::Open(const InstalledScanner& scanner, std::string* error,
                                           HRESULT* pOpenResult) {
    if (pOpenResult != nullptr) {
        *pOpenResult = S_OK;
    }
    CLSID inprocClass{};
    if (FAILED(CLSIDFromString(scanner.inprocClass.c_str(), &inprocClass))) {
        *error = "the scanner's driver key names no in-process HAL";
        return nullptr;
    }
    std::unique_ptr<InprocHal> hal(new InprocHal());
    const HRESULT hrCreated = CoCreateInstance(inprocClass, nullptr, CLSCTX_INPROC_SERVER, IID_IKRNHAL,
                                               reinterpret_cast<void**>(&hal->m_pHAL));
    if (FAILED(hrCreated)) {
        *error = "the in-process HAL cannot be created (" + HexCode(hrCreated) + "): is it installed?";
        return nullptr;
    }
    // The HAL identity XML as the configuration panel writes it. The HAL's own statuses are
    // success codes to COM: anything but S_OK is a refusal.
    const HRESULT hr =
        hal->Control(KRNHAL_CC_OPEN, u"<HAL_CLSID>\r\n\t" + scanner.halClass + u"\r\n</HAL_CLSID>", nullptr);
    if (hr != S_OK) {
        if (pOpenResult != nullptr) {
            *pOpenResult = hr;
        }
        *error = "cannot open the scanner " + platform::Utf16ToUtf8(scanner.devicePath) + ": " +
                 HalStatusText(hr, "the HAL") +
                 (hr == KRNHAL_E_BUSY ? "" : OpenRefusalNote(scanner.devicePath));
        return nullptr;
    }
    return hal;
}

InprocHal::~InprocHal() {
    if (m_pHAL == nullptr) {
        return;
    }
    // Also after a refused open: the object may have made its service object all the same.
    Control(KRNHAL_CC_CLOSE, {}, nullptr);
    m_pHAL->Release();
}

HRESULT InprocHal::Control(LONG lCC, const std::u16string& in, std::u16string* out) {
    const CComBSTR strIn(in);
    BSTR strOut = nullptr;
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    const HRESULT hr =
        m_pHAL->Control(lCC, in.empty() ? nullptr : static_cast<BSTR>(strIn), &strOut, &vIn, &vOut);
    if (out != nullptr) {
        out->assign(strOut != nullptr ? strOut : u"", SysStringLen(strOut));
    }
    SysFreeString(strOut);
    VariantClear(&vOut);
    return hr;
}

} // namespace scannerstack
