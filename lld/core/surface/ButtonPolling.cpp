// The panel buttons: ReadButtons takes the device's key events into the process-wide button
// states, PollButton answers and takes one button's press, PollButtons the first pending press as
// a Buttons text. The feed-status buttons are read from the device each time.
#include <cwctype>
#include <string>

#include "interfaces/ButtonsXmlPaths.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/OutValue.h"
#include "lld/core/surface/ButtonEvents.h"
#include "lld/core/surface/ButtonsXml.h"
#include "lld/core/surface/OperationChecks.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

constexpr DWORD kKeyEventTimeout = 10000;
// Every read of ReadButtons, the drain included: the device's queue cannot keep it reading.
constexpr int kMaxKeyRecords = 256;

// "Button<number>": the number after the prefix, with an optional sign; false when no digit
// follows. Values beyond the 32-bit range come back as LONG_MAX or LONG_MIN.
bool ParseButtonNumber(const std::u16string& strId, long* plNumber) {
    static const std::u16string kPrefix = buttons_paths::kButtonIdPrefix;
    if (strId.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    std::size_t i = kPrefix.size();
    const bool bNegative = i < strId.size() && strId[i] == u'-';
    if (i < strId.size() && (strId[i] == u'-' || strId[i] == u'+')) {
        ++i;
    }
    if (i >= strId.size() || strId[i] < u'0' || strId[i] > u'9') {
        return false;
    }
    long long llValue = 0;
    for (; i < strId.size() && strId[i] >= u'0' && strId[i] <= u'9'; ++i) {
        if (llValue < 0x80000000LL) {
            llValue = llValue * 10 + (strId[i] - u'0');
        }
    }
    if (bNegative) {
        llValue = -llValue;
    }
    *plNumber = llValue > 0x7FFFFFFFLL    ? 0x7FFFFFFFL
                : llValue < -0x7FFFFFFFLL ? -0x7FFFFFFFL - 1
                                          : static_cast<long>(llValue);
    return true;
}

bool RemainingEvents(const KeyEvent& record) {
    return (record.Header.byRemainAndNumEvents & KEY_EVENTS_REMAIN) != 0;
}

} // namespace

LLDError CKRNEngineLLD::ReadButtons() {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"ReadButtons", TraceDetail::WithData, ReturnsInt(&lResult));
    const CUSBDevice* pDevice = m_EngineScanner.GetDevice();
    const DWORD dwUsualTimeout = pDevice != nullptr ? pDevice->GetTimeout() : m_dwShortTimeout;
    SetDeviceTimeout(kKeyEventTimeout);
    const DWORD dwProductId = m_Settings.m_dwUsbProductId;
    KeyEvent record{};
    int iReads = 0;
    bool bDrain = false;
    while (iReads < kMaxKeyRecords) {
        ++iReads;
        if (!m_EngineScanner.GetKeyEvent(&record)) {
            LogError(u"ReadButtons failed because GetKeyEvent failed");
            lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
            break;
        }
        bDrain = CKRNButtonEvents::Instance().With(
            [&](ButtonEventState& state) { return ApplyKeyRecord(state, record, dwProductId); });
        if (bDrain || !RemainingEvents(record)) {
            break;
        }
    }
    // A clearing event: what the device still queues is read and dropped, failures ignored.
    if (bDrain) {
        while (iReads < kMaxKeyRecords) {
            ++iReads;
            KeyEvent dropped{};
            if (!m_EngineScanner.GetKeyEvent(&dropped) || !RemainingEvents(dropped)) {
                break;
            }
        }
    }
    SetDeviceTimeout(dwUsualTimeout);
    return lResult;
}

LLDError CKRNEngineLLD::PollButton(void* pOut, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    COutValue state(pOut);
    CTracedCall trace(*this, u"PollButton");
    if (trace && IsTracingData(*this)) {
        trace->SetReturnInt(reinterpret_cast<const int*>(&lResult), u"pulState = 0x%X, strButton = %s",
                            PointerBits(pOut), strIn);
        trace->AddOutParams(u"*pulState = %d", &state.m_dwValue, TraceParamDword, nullptr);
    }
    MSXML6StoreSTL store;
    std::u16string strType;
    lResult = SelectSupportedItemAttribute(u"PollButton", strIn, store, u"Type", strType,
                                           u"PollButton failed to GetAttribute ID", LLD_DRIVER_FAILURE);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    if (strType == u"DFDIgnore" || strType == u"DFDStop") {
        FeedStatus status{};
        if (m_EngineScanner.GetKeyEvent(&status)) {
            const BYTE byBit = strType == u"DFDIgnore" ? FEED_STATUS_DFD_IGNORE : FEED_STATUS_DFD_STOP;
            state.m_dwValue = (status.byFeedButtons & byBit) != 0 ? 1 : 0;
        }
        return lResult;
    }
    lResult = RequireLocked(*this, u"PollButton");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    std::u16string strId;
    if (!store.GetAttribute(u"ID", strId)) {
        LogError(u"PollButton failed to GetAttribute ID");
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    long lButton = 0;
    if (!ParseButtonNumber(strId, &lButton)) {
        KRN_LOG_ERROR(*this, u"PollButton failed because of bad format of strN - %s", strId.c_str());
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    if (lButton < 0 || lButton >= kButtonCount) {
        KRN_LOG_ERROR(*this, u"PollButton failed because of bad button index - %d",
                      static_cast<int>(lButton));
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    lResult = ReadButtons();
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    state.m_dwValue = CKRNButtonEvents::Instance().With([&](ButtonEventState& events) {
        const BYTE byPending = events.abyPending[lButton];
        events.abyPending[lButton] = BUTTON_PRESS_NONE;
        return byPending;
    });
    return lResult;
}

LLDError CKRNEngineLLD::PollButtons(BSTR* pstrOut) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"PollButtons", TraceDetail::WithData, ReturnsInt(&lResult), u"pstrOut = 0x%X",
                      PointerBits(pstrOut));
    *pstrOut = nullptr;
    lResult = RequireLocked(*this, u"PollButtons");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // No press to report is not an error to the caller; the pending presses stay for the next poll.
    if (ReadButtons() != LLD_SUCCESS) {
        return lResult;
    }
    // One press a call: only the reported button's press is taken, so that a caller polling
    // several buttons gets each of them in turn.
    std::u16string strButtons = CKRNButtonEvents::Instance().With([](ButtonEventState& events) {
        for (int n = 0; n < kButtonCount; ++n) {
            if (events.abyPending[n] != BUTTON_PRESS_NONE) {
                const BYTE byPending = events.abyPending[n];
                events.abyPending[n] = BUTTON_PRESS_NONE;
                return ComposeButtonsXml(n, byPending);
            }
        }
        return std::u16string();
    });
    if (!strButtons.empty()) {
        *pstrOut = SysAllocStringLen(strButtons.data(), static_cast<UINT>(strButtons.size()));
        if (*pstrOut == nullptr) {
            lResult = LLD_OUT_OF_MEMORY;
        }
    }
    return lResult;
}
