// CScannerSettings_Eng: the settings engine of a scanner that speaks the engine maker's command
// set. To the model-independent engine it adds the hardware image-processing switches of
// HWProps.ini and the hidden tuning switch, the device records that the current settings convert
// into, the accessors through which the driver core reaches them, and the process-wide device
// values.
#pragma once

#include <optional>
#include <string>

#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/nvdata/DeviceRecords.h"
#include "platform/winapi/types.h"

// The hardware image-processing switches, in the order of their HWProps.ini keys.
enum HardwareSwitch : int {
    HWSwitchACD = 0,        // automatic colour detection
    HWSwitchBDR = 1,        // bit-depth reduction other than a fixed threshold
    HWSwitchCropDeskew = 2, // automatic crop and straightening, folded-corner detection
    HWSwitchDespeckle = 3,
    HWSwitchIE = 4,           // image emphasis
    HWSwitchRB = 5,           // background removal
    HWSwitchRotate = 6,       // rotation and alternate-side rotation
    HWSwitchBPD = 7,          // blank-page discarding
    HWSwitchSB = 8,           // smooth background
    HWSwitchColorDropout = 9, // colour dropout filters
    HWSwitchCount = 10,
};

// Selects the form of GetWindowDescription that answers with the gamma parameter record.
struct GammaRecordForm {};
inline constexpr GammaRecordForm kGammaRecordForm{};

class CScannerSettings_Eng : public CKRNScannerSettingsBase {
public:
    CScannerSettings_Eng();
    // Not virtual: the scanner object destroys its settings as a member.
    ~CScannerSettings_Eng();

    bool IsReady() override;
    bool ConvertXmlToSettings(BSTR strSettings) override;
    void SetPowerSavingTime(int iMinutes) override;
    void SetPowerOffTime(int iMinutes) override;
    bool ApplyNvData() override;
    bool UsesWideGammaTables() override;

    // Reads the switches and the tuning flag, then resets the settings.
    bool Init();
    int ReadHWProp(const WCHAR* pszKey, const WCHAR* pszSection);
    bool IsTuneDTEnabled();

    // The imprinter conversion (ImprinterConversion.h).
    bool ConvertXmlToImprinterSettings(SettingsStore* pStore, const WCHAR* pszItemID, BYTE* pbyEnabled,
                                       ImprinterRecord* pRecord);
    bool ExpandImprinterText(int iCounter1, int iCounter2, int iCounter3, int iStep, const char* pszTemplate,
                             BYTE* pbyText, BYTE* pbyLength);

    // The window descriptor of the side (false front, true back) and window (false main, true
    // second) in the settings set in use.
    WindowDescriptor* GetWindowDescription(bool bBackSide, bool bSecondWindow);
    // The gamma parameter record for that window's image composition.
    GammaParamRecord* GetWindowDescription(bool bBackSide, bool bSecondWindow, GammaRecordForm);

    // The tone tables and gamma parameter records of every document source, side and settings set
    // of the store's current values, into the given outputs (GammaTables.cpp).
    bool ParseGammaTables(SettingsStore* pStore, GammaTableBlock* pFront1, GammaTableBlock* pBack1,
                          GammaTableBlock* pFront2, GammaTableBlock* pBack2, GammaParamRecord* pFrontParams1,
                          GammaParamRecord* pBackParams1, GammaParamRecord* pFrontParams2,
                          GammaParamRecord* pBackParams2);

    // The window descriptors and per-source values of one document source and of one image source,
    // converted into work records that ConvertXmlToSettings commits (WindowConversion.h).
    bool ConvertXmlToSettingsForDocumentSource(SettingsStore* pStore, WindowDescriptor* pFrontMain,
                                               WindowDescriptor* pBackMain, WindowDescriptor* pFrontSecond,
                                               WindowDescriptor* pBackSecond, SourceRecord* pSource,
                                               struct FeedingValues* pFeeding);
    bool ConvertXmlToSettingsForSource(SettingsStore* pStore, WindowDescriptor* pMain,
                                       WindowDescriptor* pSecond, bool bSingle,
                                       struct FeedingValues* pFeeding);
    void LogConversionError(const WCHAR* pszFormat, const WCHAR* pszText = nullptr) {
        LogError(pszFormat, pszText);
    }

    std::u16string GetFirmwareRevision();
    std::u16string GetSerialNumber();
    std::u16string GetDefaultFirmwareVersion();

    DWORD m_dwHalftonePatterns = 5;
    // 1/1000 inch.
    DWORD m_dwMaxScanWidth = 11890;
    DWORD m_dwMaxLongLength = 100000;
    DWORD m_dwMinWidth = 1900;
    DWORD m_dwMinLength = 2750;
    // Front white, front black, back white, back black.
    BYTE m_abyBackgroundFill[4] = {0xFF, 0x00, 0xFF, 0x00};
    std::u16string m_strDefaultFirmwareVersion;
    BYTE m_byCanUpdateFirmware = 0;
    // With a trailing backslash; empty until Init finds the program folder.
    std::u16string m_strHWPropsFolder;
    SourceRecord m_aSourceRecords[2]{};
    // Set 1 front main, back main; set 2 front main, back main; set 1 front second, back second;
    // set 2 front second, back second.
    WindowDescriptor m_aWindowDescriptors[8]{};
    // Set 1 front, set 1 back, set 2 front, set 2 back; each mono or halftone, gray, colour.
    GammaParamRecord m_aGammaParams[12]{};
    ImprinterRecord m_TopBeforeImprinter{};
    ImprinterRecord m_BottomAfterImprinter{};
    PatchCodeRecord m_PatchCodeRecord{};
    BYTE m_byTopBeforeEnabled = 0;
    BYTE m_byBottomAfterEnabled = 0;
    BYTE m_byPatchCodeDetection = 0;
    BYTE m_byManualFeed = 0;
    bool m_bTuneDT = false;
    BYTE m_abyHWSwitches[HWSwitchCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

protected:
    // What ApplyNvData reads and leaves beyond the document, for resets served from the cache
    // (NvDataInputs.cpp).
    std::optional<std::u16string> NvDataInputs() override;
    std::u16string NvDataOutputs() override;
    void RestoreNvDataOutputs(const std::u16string& strOutputs) override;

private:
    int WindowIndex(bool bBackSide, bool bSecondWindow) const;
    void ReadHardwareSwitches();
};
