// PollSensor: the feeder's paper sensor and the cover, read from the device; allowed while locked
// and between the pages of a scan.
#include <string>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/OutValue.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

// The conditions of the cover sensor: the door and the imprinter door open.
constexpr LLDError kDoorOpen = 4;
// Both values are compared with results of InterpretSenseData, not with raw sense bytes.
constexpr LLDError kImprinterDoorOpen = 74;

} // namespace

LLDError CKRNEngineLLD::PollSensor(void* pOut, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    // Declared before the trace, which keeps the addresses of this value and of lResult. Locals
    // are destroyed in reverse order, so both still exist when the trace ends.
    COutValue state(pOut);
    CTracedCall trace(*this, u"PollSensor");
    if (trace && IsTracingData(*this)) {
        trace->SetReturnInt(reinterpret_cast<const int*>(&lResult), u"pulState = 0x%X, strSensor = %s",
                            PointerBits(pOut), strIn);
        trace->AddOutParams(u"*pulState = %d", &state.m_dwValue, TraceParamDword, nullptr);
    }
    // While scanning, the next boundary must be at least the end of a sheet; in the middle of a
    // page the poll is refused without touching the device.
    if (m_ulStatus != ScannerState::Locked &&
        !(m_ulStatus == ScannerState::Scanning && m_dwNextBoundary >= kBoundarySheetEnd)) {
        KRN_LOG_ERROR(*this, u"PollSensor failed because m_ulStatus is %d", static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    CComBSTR bstrSupported;
    // Attach takes over the string, so it is freed on every return path.
    bstrSupported.Attach(m_Settings.GetSupported());
    if (!bstrSupported) {
        LogError(u"PollSensor failed because GetSupported failed");
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    MSXML6StoreSTL store;
    // The look-up also leaves the store standing on the sensor's item, which PollMediaSensor
    // relies on. An empty type matches neither branch and ends in LLD_INVALID_XML_VALUE.
    const std::u16string strType = PolledSensorType(store, bstrSupported, strIn);
    if (strType == u"Media") {
        lResult = PollMediaSensor(store, &state.m_dwValue);
        return lResult;
    }
    if (strType == u"Cover") {
        lResult = PollCoverSensor(&state.m_dwValue);
        return lResult;
    }
    LogError(u"PollSensor failed because of unrecognized sensor type or bad XPath");
    lResult = LLD_INVALID_XML_VALUE;
    return lResult;
}

// Only an item whose Usage is "Poll" gets its Type read. On every failure the reason is logged
// here, and the caller then adds its own general line.
std::u16string CKRNEngineLLD::PolledSensorType(MSXML6StoreSTL& store, BSTR bstrSupported, BSTR strIn) {
    // Each failure of the look-up leaves no usable type; the answer is the one of an unknown type.
    std::u16string strType;
    std::u16string strUsage;
    if (!store.LoadXML(bstrSupported)) {
        LogError(u"PollSensor failed because ParseXML failed");
    } else if (!store.SelectNode(strIn != nullptr ? strIn : u"")) {
        KRN_LOG_ERROR(*this, u"PollSensor failed because SetContext failed - %s", strIn);
    } else if (!store.GetAttribute(u"Usage", strUsage) || strUsage != u"Poll") {
        LogError(u"PollSensor failed because GetAttribute \"Usage\" failed");
    } else if (!store.GetAttribute(u"Type", strType)) {
        LogError(u"PollSensor failed because GetAttribute \"Type\" failed");
    }
    return strType;
}

// Expects the store on the sensor's item and climbs from it to the document source that owns it.
// For .../Item[@ID="ADF"]/Sensors/List/Item the three steps are List, Sensors and the ADF item,
// whose Type then decides. Moving the store between the look-up and this call would break the
// climb.
LLDError CKRNEngineLLD::PollMediaSensor(MSXML6StoreSTL& store, DWORD* pdwState) {
    std::u16string strSource;
    bool bFound = false;
    if (!store.GoParent()) {
        LogError(u"PollSensor failed because SeekParent_0 failed");
    } else if (!store.GoParent()) {
        LogError(u"PollSensor failed because SeekParent_1 failed");
    } else if (!store.GoParent()) {
        LogError(u"PollSensor failed because SeekParent_2 failed");
    } else if (!store.GetAttribute(u"Type", strSource)) {
        LogError(u"PollSensor failed because GetAttribute \"Type\" failed");
    } else {
        bFound = strSource == u"ADF" || strSource == u"Feeder";
    }
    if (!bFound) {
        LogError(u"PollSensor failed because of unsupported document source");
        return LLD_INVALID_XML_VALUE;
    }
    SetDeviceTimeout(m_dwDeviceTimeout);
    bool bPresent = false;
    // ReadDocument fills this in too, but the answer rests on presence alone.
    BYTE bySizeCode = 0;
    if (!m_EngineScanner.ReadDocument(&bPresent, &bySizeCode)) {
        const LLDError lError = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
        KRN_LOG_ERROR(*this, u"PollSensor failed because MediaCheck failed with %d", lError);
        return lError;
    }
    // A sheet feeder without a paper sensor of its own always reports none.
    *pdwState = bPresent && strSource == u"ADF" ? 1 : 0;
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::PollCoverSensor(DWORD* pdwState) {
    SetDeviceTimeout(m_dwDeviceTimeout);
    SenseData sense{};
    if (m_EngineScanner.RequestSense(&sense)) {
        // Here a condition code is the answer and not a failure: an open door gives state 1 with
        // LLD_SUCCESS, and any other condition gives 0.
        const LLDError lCondition = m_EngineScanner.InterpretSenseData(sense);
        *pdwState = lCondition == kDoorOpen || lCondition == kImprinterDoorOpen ? 1 : 0;
    }
    return LLD_SUCCESS;
}
