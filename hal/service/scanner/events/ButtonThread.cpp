// The button thread's body: while the device is present and no client wants polling stopped, it
// polls the two panel buttons and the panel's function number through a connection of its own
// and sets the button-launch application's event for each press (the Configure event first for a
// long press). It never waits for the device: a lock held by a client skips the cycle.
#include "hal/service/scanner/CKRNHALScanner.h"
#include "hal/service/scanner/IHALScannerParent.h"
#include "hal/service/scanner/events/ButtonEventNames.h"
#include "hal/service/scanner/events/ButtonThreadControl.h"
#include "interfaces/ButtonsXmlPaths.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/atl/ccombstr.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/MessageWait.h"

namespace {

const std::u16string kSimplexButton = buttons_paths::ButtonItem(buttons_paths::kSimplexButton);
const std::u16string kDuplexButton = buttons_paths::ButtonItem(buttons_paths::kDuplexButton);
const std::u16string kFunctionIndicator = buttons_paths::FunctionIndicatorItem();

// The DisableButtons bits.
constexpr DWORD kDisableSimplex = 0x1;
constexpr DWORD kDisableDuplex = 0x2;
constexpr DWORD kDisableSimplexLong = 0x10000;
constexpr DWORD kDisableDuplexLong = 0x20000;

// A button answer above this is a long press.
constexpr DWORD kShortPress = 1;

// An open refused (another program holds the scanner as the service starts, or its node's rights
// are not set yet) is tried again a few times, this far apart, before the thread ends: else the
// buttons would stay dead until the scanner's next arrival.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMs = 3000;

DWORD Masked(DWORD dwAnswer, DWORD dwDisable, DWORD dwAllBit, DWORD dwLongBit) {
    if ((dwDisable & dwAllBit) != 0 || (dwAnswer > kShortPress && (dwDisable & dwLongBit) != 0)) {
        return 0;
    }
    return dwAnswer;
}

// One 4-byte answer of PollButton or GetIndicator for the item; false when the call failed.
bool ReadValue(const CLLDBinding& driver, void* pvDevHandle, DWORD dwCode, const WCHAR* pszItem,
               DWORD& dwValue) {
    CComBSTR bstrItem(pszItem);
    dwValue = 0;
    SIZE_T stSize = sizeof(dwValue);
    CComBSTR bstrResult;
    return driver.Control(pvDevHandle, dwCode, bstrItem, nullptr, nullptr, 0, &dwValue, &stSize, bstrResult);
}

} // namespace

DWORD CKRNHALScannerBase::ButtonThread() {
    const std::shared_ptr<ButtonThreadControl> control = ThisButtonThreadControl();
    if (control == nullptr) {
        return 0;
    }
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    SetEvent(control->hStartEvent);
    void* pvDevHandle = nullptr;
    if (OpenButtonConnection(&pvDevHandle)) {
        while (WaitWithMessageLoop(control->hStopEvent, 500) == WAIT_TIMEOUT) {
        }
        if (!CloseButtonConnection(pvDevHandle)) {
            KRN_LOG_ERROR(*this, u"Failed to disconnect scanner");
        }
    }
    if (SUCCEEDED(hrCom)) {
        CoUninitialize();
    }
    return 0;
}

DWORD CKRNHALScanner::ButtonThread() {
    const std::shared_ptr<ButtonThreadControl> control = ThisButtonThreadControl();
    if (control == nullptr) {
        return 0;
    }
    control->byRunning.store(0);
    if (GetParent() != nullptr) {
        GetParent()->CleanupDeadClients();
    }
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    control->byRunning.store(1);
    SetEvent(control->hStartEvent);
    const DWORD dwDisable = GetDisableButtons(kButtonModelKey);

    void* pvDevHandle = nullptr;
    bool bOpened = OpenButtonConnection(&pvDevHandle);
    for (int attempt = 1; !bOpened && attempt < kOpenAttempts; ++attempt) {
        if (WaitWithMessageLoop(control->hStopEvent, kOpenRetryMs) != WAIT_TIMEOUT) {
            break;
        }
        bOpened = OpenButtonConnection(&pvDevHandle);
    }
    if (bOpened) {
        PollButtons(*control, pvDevHandle, dwDisable);
        CloseButtonConnection(pvDevHandle);
    }
    SetEvent(control->hStartEvent);
    if (SUCCEEDED(hrCom)) {
        CoUninitialize();
    }
    return 0;
}

void CKRNHALScanner::PollButtons(ButtonThreadControl& control, void* pvDevHandle, DWORD dwDisable) {
    const CLLDBinding& driver = Driver();
    DWORD dwWait = kButtonPollMs;
    bool bSkipped = false;
    while (ButtonConnectionOpen()) {
        if (WaitWithMessageLoop(control.hStopEvent, dwWait) != WAIT_TIMEOUT) {
            break;
        }
        if (!IsButtonPollingEnabled()) {
            bSkipped = true;
            continue;
        }
        dwWait = kButtonPollMs;
        DWORD dwLockTimeout = 0;
        CComBSTR bstrResult;
        if (!driver.Control(pvDevHandle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwLockTimeout,
                            sizeof(dwLockTimeout), nullptr, nullptr, bstrResult)) {
            if (GetParent() != nullptr) {
                GetParent()->CleanupDeadClients();
            }
            continue;
        }
        DWORD dwSimplex = 0;
        DWORD dwDuplex = 0;
        bool bOk = ReadValue(driver, pvDevHandle, LLD_CC_POLL_BUTTON, kSimplexButton.c_str(), dwSimplex);
        // Button3 is read only when Button2 had nothing: a press of both waits in the driver.
        if (bOk && dwSimplex == 0) {
            bOk = ReadValue(driver, pvDevHandle, LLD_CC_POLL_BUTTON, kDuplexButton.c_str(), dwDuplex);
        }
        dwSimplex = Masked(dwSimplex, dwDisable, kDisableSimplex, kDisableSimplexLong);
        dwDuplex = Masked(dwDuplex, dwDisable, kDisableDuplex, kDisableDuplexLong);
        std::u16string strEvent;
        if (bOk && (dwSimplex != 0 || dwDuplex != 0)) {
            DWORD dwFunction = 0;
            bOk =
                ReadValue(driver, pvDevHandle, LLD_CC_GET_INDICATOR, kFunctionIndicator.c_str(), dwFunction);
            strEvent = ButtonEventName(FriendlyName(), dwSimplex == 0, dwFunction);
        }
        driver.Control(pvDevHandle, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                       bstrResult);
        if (bOk && (dwSimplex != 0 || dwDuplex != 0) && !bSkipped) {
            if (dwSimplex > kShortPress || dwDuplex > kShortPress) {
                SetCreatedEvent(ConfigureEventName(FriendlyName()).c_str());
            }
            if (SetCreatedEvent(strEvent.c_str())) {
                dwWait = kButtonPauseAfterEventMs;
            }
        }
        bSkipped = false;
    }
}
