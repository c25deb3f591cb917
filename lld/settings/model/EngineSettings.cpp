// CScannerSettings_Eng: readiness, the power timers, the firmware and serial texts, and the window
// descriptions of the scan settings.
#include "lld/settings/model/EngineSettings.h"

#include "lld/settings/nvdata/DeviceValues.h"
#include "support/log/FuncTrace.h"
#include "support/utilities/Folders.h"

namespace {

// Readies the settings engine of a scanner and gives callers its converted records. Init settles
// the folder, reads the hardware switches and the tuning flag, then resets the settings and marks
// the device values initialised. Both forms of GetWindowDescription pick an element by side,
// window and m_byAlternateSet and return a pointer into the engine's own arrays, so the caller
// must not free it or use it after the engine is gone.
constexpr BYTE kCompositionGray = 2;
constexpr BYTE kCompositionColor = 5;

} // namespace

CScannerSettings_Eng::CScannerSettings_Eng() {
    AdoptFeatureName(u"CScannerSettings_Eng LLD settings");
}

CScannerSettings_Eng::~CScannerSettings_Eng() = default;

// Ready from construction on, so the IsReady guards in the base class never turn this engine away,
// even before Init has run.
bool CScannerSettings_Eng::IsReady() {
    return true;
}

bool CScannerSettings_Eng::UsesWideGammaTables() {
    return false;
}

void CScannerSettings_Eng::SetPowerSavingTime(int iMinutes) {
    ChangeDeviceValues([iMinutes](EngineDeviceValues& values) { values.iPowerSavingTime = iMinutes; });
}

void CScannerSettings_Eng::SetPowerOffTime(int iMinutes) {
    ChangeDeviceValues([iMinutes](EngineDeviceValues& values) { values.iPowerOffTime = iMinutes; });
}

std::u16string CScannerSettings_Eng::GetFirmwareRevision() {
    return GetDeviceValues().strFirmwareRevision;
}

std::u16string CScannerSettings_Eng::GetSerialNumber() {
    return GetDeviceValues().strSerialNumber;
}

std::u16string CScannerSettings_Eng::GetDefaultFirmwareVersion() {
    return m_strDefaultFirmwareVersion;
}

bool CScannerSettings_Eng::Init() {
    bool bResult = false;
    CTracedCall trace(*this, u"Init", TraceDetail::WithData, ReturnsBool(&bResult));

    std::u16string strFolder;
    if (GetProgramFilesX86Folder(m_strModel.c_str(), strFolder)) {
        m_strHWPropsFolder = strFolder;
    }
    // Must follow the folder lookup, because ReadHWProp builds its file path from
    // m_strHWPropsFolder. A failed lookup does not stop Init.
    ReadHardwareSwitches();
    m_bTuneDT = IsTuneDTEnabled();

    if (!Reset()) {
        LogError(u"Init failed because Reset() failed");
        return bResult;
    }
    // Reached only after Reset has succeeded; a failed Init returns before touching this flag.
    ChangeDeviceValues([](EngineDeviceValues& values) { values.bSettingsInitialised = true; });
    bResult = true;
    return bResult;
}

int CScannerSettings_Eng::WindowIndex(bool bBackSide, bool bSecondWindow) const {
    const int iSet = m_byAlternateSet != 0 ? 1 : 0;
    // Window weighs 4, settings set 2 and side 1, matching the order of m_aWindowDescriptors. The
    // back side of the second window in set 2 gives 4 + 2 + 1 = 7, the last of the eight.
    return (bSecondWindow ? 4 : 0) + iSet * 2 + (bBackSide ? 1 : 0);
}

WindowDescriptor* CScannerSettings_Eng::GetWindowDescription(bool bBackSide, bool bSecondWindow) {
    WindowDescriptor* pResult = nullptr;
    CTracedCall trace(*this, u"GetWindowDescription", TraceDetail::WithData,
                      ReturnsPointer(reinterpret_cast<void* const*>(&pResult)),
                      u"bSide = %d, bSecondWindow = %d", static_cast<int>(bBackSide),
                      static_cast<int>(bSecondWindow));
    pResult = &m_aWindowDescriptors[WindowIndex(bBackSide, bSecondWindow)];
    return pResult;
}

GammaParamRecord* CScannerSettings_Eng::GetWindowDescription(bool bBackSide, bool bSecondWindow,
                                                             GammaRecordForm) {
    GammaParamRecord* pResult = nullptr;
    CTracedCall trace(*this, u"GetWindowDescription", TraceDetail::WithData,
                      ReturnsPointer(reinterpret_cast<void* const*>(&pResult)),
                      u"bSide = %d, bSecondWindow = %d", static_cast<int>(bBackSide),
                      static_cast<int>(bSecondWindow));
    const BYTE byComposition = m_aWindowDescriptors[WindowIndex(bBackSide, bSecondWindow)].byImgComposition;
    // Mono is the fallback for every composition other than the two tested below.
    int iRecord = GAMMA_RECORD_MONO;
    if (byComposition == kCompositionColor) {
        iRecord = GAMMA_RECORD_COLOR;
    } else if (byComposition == kCompositionGray) {
        iRecord = GAMMA_RECORD_GRAY;
    }
    const int iSet = m_byAlternateSet != 0 ? 1 : 0;
    // The window plays no part here: it only decides whose composition is read, and both windows
    // of a side share three records. Set 2 back is group 3, whose records start at 9.
    const int iGroup = iSet * 2 + (bBackSide ? 1 : 0);
    pResult = &m_aGammaParams[iGroup * 3 + iRecord];
    return pResult;
}
