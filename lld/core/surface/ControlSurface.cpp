// The function-number indicator, the feed, eject and lamp controls and the session notice: each
// names its item in the supported-settings document and sends the matching device command.
#include <cstring>
#include <string>

#include "interfaces/ButtonsXmlPaths.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/OutValue.h"
#include "lld/core/surface/ButtonEvents.h"
#include "lld/core/surface/OperationChecks.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

// Carries out the panel and feeder operations of the scanner object. GetIndicator, SetIndicator
// and ExecControl share one path: they require the lock, look up the caller's item in the
// supported settings, check its attributes and then turn to the device. When a device command
// fails, its last sense data is interpreted into the error returned. GetIndicator answers from the
// process-wide button state after ReadButtons has refreshed it, whereas the other two send
// commands directly.
constexpr SIZE_T kValueSize = sizeof(DWORD);
constexpr DWORD kLampTimeout = 30000;
// ExecControl's answer when the feeder is empty: the device's "no documents" condition.
constexpr LLDError kNoPaper = 7;

// Copies the bytes because the caller's untyped pointer need not be aligned for a DWORD. It reads
// four bytes unchecked, so null and size must be tested first.
DWORD ValueOf(const void* pIn) {
    DWORD dwValue = 0;
    std::memcpy(&dwValue, pIn, sizeof(dwValue));
    return dwValue;
}

} // namespace

LLDError CKRNEngineLLD::GetIndicator(void* pOut, SIZE_T* pstSizeOut, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"GetIndicator");
    // The trace reads these locals instead of the caller's pointers, which may be null; they stay
    // 0 unless the call succeeds.
    DWORD dwTracedValue = 0;
    DWORD dwTracedSize = 0;
    if (trace && IsTracingData(*this)) {
        trace->SetReturnInt(reinterpret_cast<const int*>(&lResult),
                            u"pOut = 0x%X, pstActualSizeOut = 0x%X, strIndicator = %s", PointerBits(pOut),
                            PointerBits(pstSizeOut), strIn);
        trace->AddOutParams(u"*pOut = %d", &dwTracedValue, TraceParamDword, u"*pstActualSizeOut = %d",
                            &dwTracedSize, TraceParamDword, nullptr);
    }
    lResult = RequireLocked(*this, u"GetIndicator");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    MSXML6StoreSTL store;
    std::u16string strType;
    lResult = SelectSupportedItemAttribute(u"GetIndicator", strIn, store, u"Type", strType,
                                           u"GetIndicator failed to GetAttribute Type", LLD_DRIVER_FAILURE);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // Both known types pass here, so the buffer is checked before LED is turned down: an LED item
    // with too small a buffer gets LLD_INVALID_PARAMETER.
    if (strType != buttons_paths::kSegmentType && strType != buttons_paths::kLedType) {
        lResult = UnsupportedType(*this, u"GetIndicator", strType);
        return lResult;
    }
    // The null tests come first because the size is read through pstSizeOut; the log line shows 0
    // when that pointer is null.
    if (pOut == nullptr || pstSizeOut == nullptr || *pstSizeOut < kValueSize) {
        KRN_LOG_ERROR(*this, u"GetIndicator failed because *pstActualSizeOut = %d",
                      pstSizeOut != nullptr ? static_cast<int>(*pstSizeOut) : 0);
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    // "LED" is known but not served.
    if (strType == buttons_paths::kLedType) {
        lResult = UnsupportedType(*this, u"GetIndicator", strType);
        return lResult;
    }
    // The number arrives with the key events, so they have to be read first. Presses that come in
    // with them are not taken here and are left to PollButton and PollButtons.
    const LLDError lRead = ReadButtons();
    if (lRead != LLD_SUCCESS) {
        LogError(u"GetIndicator failed because ReadButtonStatus failed");
        *pstSizeOut = 0;
        lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
        return lResult;
    }
    // The stored byte is widened to a DWORD so that all four bytes of the answer are defined.
    // Where the key code is the button itself, ApplyKeyRecord does not store a function number,
    // and the value remains as it was, 0 at the start.
    dwTracedValue =
        CKRNButtonEvents::Instance().With([](ButtonEventState& events) { return events.byFunctionNumber; });
    std::memcpy(pOut, &dwTracedValue, sizeof(dwTracedValue));
    *pstSizeOut = kValueSize;
    dwTracedSize = kValueSize;
    return lResult;
}

LLDError CKRNEngineLLD::SetIndicator(void* pIn, SIZE_T stSizeIn, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"SetIndicator", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pIn = 0x%X, stSizeIn = %d, strIndicator = %s", PointerBits(pIn),
                      static_cast<int>(stSizeIn), strIn);
    lResult = RequireLocked(*this, u"SetIndicator");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // A missing or short value is not refused yet: it skips the range check and is reported only
    // after the item and its type have been checked, so an unknown type is the error that shows
    // first.
    const bool bHasValue = pIn != nullptr && stSizeIn >= kValueSize;
    const DWORD dwValue = bHasValue ? ValueOf(pIn) : 0;
    // The range is checked before the item is looked up, so too large a value fails whatever the
    // item is. The later cast to BYTE keeps the number whole only while m_dwLargestIndicator is
    // 255 or less.
    if (bHasValue && dwValue > m_dwLargestIndicator) {
        KRN_LOG_ERROR(*this, u"SetIndicator failed because *pIn = %d", static_cast<int>(dwValue));
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    MSXML6StoreSTL store;
    std::u16string strType;
    lResult =
        SelectSupportedItemAttribute(u"SetIndicator", strIn, store, u"Type", strType,
                                     u"SetIndicator failed to GetAttribute Type", LLD_INVALID_XML_VALUE);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    if (strType != buttons_paths::kSegmentType && strType != buttons_paths::kLedType) {
        lResult = UnsupportedType(*this, u"SetIndicator", strType);
        return lResult;
    }
    if (!bHasValue) {
        KRN_LOG_ERROR(*this, u"SetIndicator failed because *stSizeIn = %d", static_cast<int>(stSizeIn));
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    // LED is turned down only now, after the value check, in the same order as in GetIndicator.
    if (strType == buttons_paths::kLedType) {
        lResult = UnsupportedType(*this, u"SetIndicator", strType);
        return lResult;
    }
    SetDeviceTimeout(m_dwShortTimeout);
    if (!m_EngineScanner.SetIndicator(static_cast<BYTE>(dwValue))) {
        LogError(u"SetIndicator failed because SendLEDNum failed");
        SetDeviceTimeout(m_dwShortTimeout);
        lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    return lResult;
}

LLDError CKRNEngineLLD::ExecControl(void* pIn, SIZE_T stSizeIn, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"ExecControl", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pIn = 0x%X, stSizeIn = 0x%X, strControl = %s", PointerBits(pIn),
                      static_cast<unsigned>(stSizeIn), strIn);
    lResult = RequireLocked(*this, u"ExecControl");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // Every control needs a DWORD, though only Lamp reads it: a caller of Load or Eject must pass
    // four bytes as well.
    if (pIn == nullptr || stSizeIn < kValueSize) {
        KRN_LOG_ERROR(*this, u"ExecControl failed because stSizeIn = %d", static_cast<int>(stSizeIn));
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    MSXML6StoreSTL store;
    std::u16string strName;
    lResult =
        SelectSupportedItemAttribute(u"ExecControl", strIn, store, u"Name", strName,
                                     u"ExecControl failed because GetAttribute Name", LLD_INVALID_XML_VALUE);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // The item must be named exactly "Control"; its Type then chooses the command.
    if (strName != u"Control") {
        KRN_LOG_ERROR(*this, u"ExecControl failed because of unsupported function - %s", strName.c_str());
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    std::u16string strType;
    // Reads a second attribute from the same store, which has to outlive the lookup above for
    // this.
    if (!store.GetAttribute(u"Type", strType)) {
        LogError(u"ExecControl failed because GetAttribute \"Type\" failed");
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    // The timeout must be set before the first command, ReadDocument; Lamp replaces it with its
    // own below.
    SetDeviceTimeout(m_dwDeviceTimeout);
    if (strType == u"Load" || strType == u"Eject") {
        bool bPresent = false;
        BYTE bySizeCode = 0;
        // Load and Eject both ask first whether a document is present, so that no move is sent to
        // an empty feeder. bySizeCode is only there to receive the second output and is not used.
        if (!m_EngineScanner.ReadDocument(&bPresent, &bySizeCode)) {
            lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
            KRN_LOG_ERROR(*this, u"ExecControl failed because ReadDocument failed with %d", lResult);
            return lResult;
        }
        // The command itself succeeded here, so there is no sense data to interpret, and the empty
        // feeder gets its own code, 7.
        if (!bPresent) {
            LogError(u"ExecControl failed because no paper in ADF");
            lResult = kNoPaper;
            return lResult;
        }
        const bool bMoved = strType == u"Load" ? m_EngineScanner.ObjectPositionLoad()
                                               : m_EngineScanner.ObjectPositionUnLoad();
        if (!bMoved) {
            LogError(u"ExecControl failed because ObjectPosition(1) failed");
            lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
        }
        return lResult;
    }
    if (strType == u"Lamp") {
        // The lamp command gets 30000, in place of the model's usual 10000 from CScannerLLD.
        SetDeviceTimeout(kLampTimeout);
        // The number serves as a flag: 0 is passed as false, any other value as true.
        if (!m_EngineScanner.Wakup_Sleep(ValueOf(pIn) != 0)) {
            LogError(u"ExecControl failed because LampControl() failed");
            lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
        }
        return lResult;
    }
    // Reached by any Type other than Load, Eject and Lamp; the comparison is exact, so "load" ends
    // here too.
    LogError(u"ExecControl failed because of unsupported control");
    lResult = LLD_INVALID_XML_VALUE;
    return lResult;
}

// The notice is accepted in any state, without the lock the other operations need, and no command
// goes to the device.
LLDError CKRNEngineLLD::SessionStateChanged(void* pIn, SIZE_T stSizeIn) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"SessionStateChanged", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pIn = 0x%X, stSizeIn = %d", PointerBits(pIn), static_cast<int>(stSizeIn));
    return lResult;
}
