// CKRNEngineLLD: the scanner object for the engine maker's command set. It owns the USB device,
// the command layer bound to it and the settings of the scanner, runs the life cycle (open, lock,
// status, unlock, close), reads the scanner's configuration at open, serves the settings documents
// and the scanner information, dispatches the control codes and carries raw pass-through commands.
#pragma once

#include <string>

#include "lld/core/BaseLLD.h"
#include "lld/device/EngineInterface.h"
#include "lld/device/PanelRecords.h"
#include "lld/device/QueryRecords.h"
#include "lld/device/USBDevice.h"
#include "lld/settings/EngineSettings.h"

class MSXML6StoreSTL;

class CKRNEngineLLD : public CKRNBaseLLD {
public:
    explicit CKRNEngineLLD(const std::u16string& strDevicePath);
    ~CKRNEngineLLD() override;

    LLDError DoControlCode(DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn, void* pOut,
                           SIZE_T* pstSizeOut) override;
    LLDError Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut, DWORD* pdwBoundary) override;

    // The life cycle (EngineLifeCycle.cpp). GetStatus answers the status value, not an LLDError.
    virtual ULONG GetStatus();
    virtual LLDError LockScanner(void* pIn, SIZE_T stSizeIn);
    virtual LLDError UnlockScanner();
    virtual LLDError OpenScanner();
    virtual LLDError CloseScanner();

    // The settings documents and the scanner information (SettingsStrings.cpp, ScannerInfo.cpp).
    virtual LLDError ResetCurrentSettings(BSTR* pstrOut);
    virtual LLDError ResetHardware();
    virtual LLDError CancelOperation();
    virtual LLDError GetScannerInfoString(BSTR* pstrOut);
    virtual LLDError GetScannerSupportedString(BSTR* pstrOut);
    virtual LLDError GetScannerCurrentString(BSTR* pstrOut);
    virtual LLDError SetScannerCurrentString(BSTR strIn);

    // The control surface and the firmware update; filled in by the parts that build them.
    virtual LLDError PollSensor(void* pOut, BSTR strIn);
    virtual LLDError PollButton(void* pOut, BSTR strIn);
    virtual LLDError WriteFirmware(void* pIn, SIZE_T stSizeIn, BSTR strIn);
    virtual LLDError WriteDefaultFirmware();
    virtual LLDError GetIndicator(void* pOut, SIZE_T* pstSizeOut, BSTR strIn);
    virtual LLDError SetIndicator(void* pIn, SIZE_T stSizeIn, BSTR strIn);
    virtual LLDError ResetScannerCounter(void* pIn, SIZE_T stSizeIn, BSTR strIn);
    virtual LLDError ExecControl(void* pIn, SIZE_T stSizeIn, BSTR strIn);
    virtual LLDError SessionStateChanged(void* pIn, SIZE_T stSizeIn);
    virtual LLDError WriteToLCDSplash();
    virtual LLDError WriteToLCDColors(void* pIn, SIZE_T stSizeIn);
    virtual LLDError WriteToLCDImage(void* pIn, SIZE_T stSizeIn);
    virtual LLDError PollButtons(BSTR* pstrOut);
    // The firmware update (FirmwareUpdate.cpp): whether an image may be sent (0) or why not, and
    // the model's further look at the image.
    virtual LLDError CheckFirmwareImage(const BYTE* pbyImage, SIZE_T stSize);
    virtual bool ValidateFirmwareImage(const BYTE* pbyImage, SIZE_T stSize);

    virtual LLDError PassThrough(BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn, void* pOut,
                                 SIZE_T* pstSizeOut);
    // The allowed power-off range by model, firmware revision and region; true when the scanner
    // has a power-off timer (PowerOffLimits.cpp).
    virtual bool SetPowerOffLimits(const InquiryData& inquiry);
    virtual void SelectSupportedSettingsResource();
    virtual bool CanUpdateFirmware();
    virtual std::u16string GetDefaultFirmwareVersion();
    virtual UINT GetFirmwareResourceID();

    // The command layer's message for a code ("OK" for 0).
    std::u16string GetLastErrorString(LLDError lCode);

    // Empties the device's queue of panel key events.
    void FlushKeyEvents();

protected:
    LLDError GetScannerCfg(bool bSemaphoreAcquired);
    // The power-off rules at open: the device's power-off time *pwOffTime after the limits and the
    // administrator's switch, written to the device when they change it.
    void ApplyPowerOffRules(const InquiryData& inquiry, WORD wSleepTime, WORD* pwOffTime);
    // The time-out of the device's next requests, logged.
    void SetDeviceTimeout(DWORD dwMilliseconds);
    // The device values GetScannerInfoString reads live (state 2): false, with the error line of
    // the failed command, when one fails.
    bool RefreshDeviceValues();
    // The counters and the capability record into the process-wide copies.
    static void KeepDeviceRecords(const AllCounters& counters, const CounterData& counter, const SupportInfo& support);
    // One of the vendor reads E0h of GetScannerCfg: code byCode, dwLength bytes into pbyData.
    bool VendorRead(BYTE byCode, BYTE* pbyData, DWORD dwLength);
    void LogError(const WCHAR* pszLine);
    // The checked image to the device: the preparation, the 8192-byte chunks and the end command,
    // under the download time-out; for WriteFirmware and WriteDefaultFirmware only.
    virtual LLDError DownloadFirmware(const BYTE* pbyImage, SIZE_T stSize);
    // The error of the command that just failed; never 0.
    LLDError FailedCommandError();
    // Reads the panel's key events into the process-wide button states (ButtonPolling.cpp).
    virtual LLDError ReadButtons();
    // The control items' look-up: the supported-settings document in store, the node at strXPath
    // its current one; failures are logged under the operation's name (SupportedItem.cpp).
    LLDError SelectSupportedItem(const WCHAR* pszOperation, BSTR strXPath, MSXML6StoreSTL& store);
    // SelectSupportedItem, then the item's attribute pszAttribute into strValue; a missing attribute
    // logs pszMissingLine and answers lMissing (SupportedItem.cpp).
    LLDError SelectSupportedItemAttribute(const WCHAR* pszOperation, BSTR strXPath, MSXML6StoreSTL& store,
                                          const WCHAR* pszAttribute, std::u16string& strValue,
                                          const WCHAR* pszMissingLine, LLDError lMissing);

    CUSBDevice m_ScannerDevice;
    CEngineInterface m_EngineScanner;
    CScannerSettings_Eng m_Settings;
    HANDLE m_hThreadEndEvent = nullptr;
    HANDLE m_hThreadStartEvent = nullptr;
    DWORD m_dwShortTimeout = 500;
    DWORD m_dwDownloadTimeout = 300000;
    DWORD m_dwCancelTimeout = 10000;
    DWORD m_dwChunkLimitFront = 4194304;
    DWORD m_dwChunkLimitBack = 4194304;
    LLDError m_lPendingPageCondition = LLD_SUCCESS;

private:
    void CloseEvents();
};
