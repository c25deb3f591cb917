// CKRNEngineLLD: the scanner object for the engine maker's command set. It owns the USB device,
// the command layer bound to it and the settings of the scanner, runs the life cycle (open, lock,
// status, unlock, close), reads the scanner's configuration at open, serves the settings documents
// and the scanner information, dispatches the control codes and carries raw pass-through commands.
// Its scan jobs run in the scan job it owns (CScanJob), which its scan members call into.
#pragma once

#include <atomic>
#include <string>

#include "lld/core/process/ModuleResources.h"
#include "lld/core/read/ScanJob.h"
#include "lld/core/scanner/BaseLLD.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/records/PanelRecords.h"
#include "lld/device/records/QueryRecords.h"
#include "lld/settings/model/EngineSettings.h"

class MSXML6StoreSTL;

class CKRNEngineLLD : public CKRNBaseLLD {
public:
    explicit CKRNEngineLLD(const std::u16string& strDevicePath);
    ~CKRNEngineLLD() override;

    LLDError DoControlCode(DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn,
                           void* pOut, SIZE_T* pstSizeOut) override;
    LLDError Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                  DWORD* pdwBoundary) override;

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
    // A cancel that comes while a Read of this scanner runs: the Read holds the handle, so the
    // cancel cannot run as a call of its own. The device table passes it on (from any thread, or
    // from a message the Read's own wait dispatches) and takes it back when the Read ends; the
    // Read ends the job at its next step, and a pause of its waits ends at once.
    void RequestCancel();
    void TakeCancelRequest();
    bool CancelRequested() const { return m_bCancelRequested.load(); }
    // The end of a Read (its result lRead) during which a cancel came: the cancel's own steps run,
    // and the Read hands out nothing and ends the job (boundary 6); "canceled" back. A Read of an
    // unlocked scanner, and one that ended the job itself without stopping for the cancel, keep
    // their own result and chunk, and nothing is sent.
    LLDError EndCanceledRead(LLDError lRead, SIZE_T* pstActualSizeOut, DWORD* pdwBoundary);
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

    // The scan engine: each a call into the scan job (EngineScanJob.cpp). PrepareScan starts a job
    // at the first Read; GenerateMetaData describes one chunk.
    virtual LLDError PrepareScan();
    virtual bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                                  const std::u16string& strDocumentSourceID, bool bBack);

protected:
    LLDError GetScannerCfg(bool bSemaphoreAcquired);
    // GetScannerCfg's reads of a scanner whose semaphore it holds: all of them, and the first
    // ones (wake, inquiry, serial number, board and firmware versions); a failed one's code back.
    LLDError ReadDeviceConfig();
    LLDError ReadDeviceIdentity(InquiryData* pInquiry, BoardVersionRecord* pBoard);
    // The error line of a failed configuration read, and 0x8002.
    LLDError ConfigReadFailed(const WCHAR* pszLine);
    // The power-off rules at open: the device's power-off time *pwOffTime after the limits and the
    // administrator's switch, written to the device when they change it.
    void ApplyPowerOffRules(const InquiryData& inquiry, WORD wSleepTime, WORD* pwOffTime);
    // The time-out of the device's next requests, logged.
    void SetDeviceTimeout(DWORD dwMilliseconds);
    // The device values GetScannerInfoString reads live (state 2): false, with the error line of
    // the failed command, when one fails.
    bool RefreshDeviceValues();
    // The counters and the capability record into the process-wide copies.
    static void KeepDeviceRecords(const AllCounters& counters, const CounterData& counter,
                                  const SupportInfo& support);
    // One of the vendor reads E0h of GetScannerCfg: code byCode, dwLength bytes into pbyData.
    bool VendorRead(BYTE byCode, BYTE* pbyData, DWORD dwLength);
    void LogError(const WCHAR* pszLine);
    // The checked image to the device: the preparation, the 8192-byte chunks and the end command,
    // under the download time-out; for WriteFirmware and WriteDefaultFirmware only.
    virtual LLDError DownloadFirmware(const BYTE* pbyImage, SIZE_T stSize);
    // The error of the command that just failed; never 0.
    LLDError FailedCommandError();
    // PollSensor's steps (SensorPolling.cpp): the type of the sensor item at strIn in the
    // supported document (empty, with its error line, when the look-up fails; store left on the
    // item), and the polls of the feeder's paper sensor and of the covers into *pdwState.
    std::u16string PolledSensorType(MSXML6StoreSTL& store, BSTR bstrSupported, BSTR strIn);
    LLDError PollMediaSensor(MSXML6StoreSTL& store, DWORD* pdwState);
    LLDError PollCoverSensor(DWORD* pdwState);
    // ResetScannerCounter's steps (ScannerCounterReset.cpp): the name of the counter element at
    // strIn in the scanner information, and the reset or threshold write of that counter.
    LLDError CounterNameAt(BSTR strIn, std::u16string* pstrName);
    LLDError WriteCounter(const std::u16string& strName, DWORD dwValue);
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

    // The scan engine's steps, calls into the scan job as well.
    LLDError WaitScannerReady(DWORD dwTimeout);
    LLDError ReadImageBlock(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, DWORD* pdwBoundary);
    // pbySide (may be null): the side whose data waits, 00h or 80h; pbExtra (may be null): 1 for
    // a stop after a double feed or folded corner.
    LLDError WaitForDataBuffer(DWORD dwTimeout, DWORD* pdwFilled, BYTE* pbySide, BYTE* pbExtra);
    LLDError CheckPageEnd();
    LLDError WaitForNextPage(DWORD* pdwFilled, BYTE* pbExtra);
    // CancelOperation's steps once there is a job to end (Cancel.cpp).
    LLDError EndJobForCancel();

    CUSBDevice m_ScannerDevice;
    CEngineInterface m_EngineScanner;
    CScannerSettings_Eng m_Settings;
    HANDLE m_hThreadEndEvent = nullptr;
    HANDLE m_hThreadStartEvent = nullptr;
    DWORD m_dwShortTimeout = 500;
    DWORD m_dwDownloadTimeout = 300000;
    DWORD m_dwCancelTimeout = 10000;
    // The largest chunk of uncompressed and of compressed data.
    DWORD m_dwChunkLimitFront = 4194304;
    DWORD m_dwChunkLimitBack = 4194304;
    // The code of the deferred double feed or folded corner (the pending page condition).
    LLDError m_lPendingPageCondition = LLD_SUCCESS;
    std::atomic<bool> m_bCancelRequested{false};
    // Set with a cancel request: the pauses of the Read's waits wait on it. Manual reset; made
    // with the object, so a request never finds it missing.
    HANDLE m_hCancelEvent = nullptr;

private:
    // The arguments of a control code, and its row of the dispatch table (EngineDispatch.cpp).
    struct ControlArgs {
        BSTR strIn;
        BSTR* pstrOut;
        void* pIn;
        SIZE_T stSizeIn;
        void* pOut;
        SIZE_T* pstSizeOut;
    };
    struct ControlRow {
        DWORD dwCode;
        LLDError (*pOperation)(CKRNEngineLLD& lld, const ControlArgs& args);
        // The operation writes 4 bytes at pOut: a smaller capacity is refused before it runs.
        bool bDwordOut = false;
    };
    // The row of a code; null for one the base class serves.
    static const ControlRow* FindControlRow(DWORD dwControlCode);

    // The scanner object as its scan job sees it (EngineScanJob.cpp).
    class CJobHost final : public IScanJobHost {
    public:
        explicit CJobHost(CKRNEngineLLD& lld) : m_Lld(lld) {}
        ScannerState State() const override;
        void SetState(ScannerState eState) override;
        DWORD NextBoundary() const override;
        void SetNextBoundary(DWORD dwBoundary) override;
        LLDError PendingPageCondition() const override;
        void SetPendingPageCondition(LLDError lCode) override;
        LLDError PrepareScan() override;
        bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                              const std::u16string& strDocumentSourceID, bool bBack) override;
        LLDError CancelOperation() override;
        std::u16string GetLastErrorString(LLDError lCode) override;
        void FlushKeyEvents() override;
        void SetDeviceTimeout(DWORD dwMilliseconds) override;
        DWORD DeviceTimeout() const override;
        DWORD ChunkCap(bool bCompressed) const override;
        bool CancelRequested() const override;
        HANDLE CancelEvent() const override;
        BYTE* NewBackground(DWORD dwLength) override;
        void KeepMetadata(BSTR bstrMetadata) override;

    private:
        CKRNEngineLLD& m_Lld;
    };

    void CloseEvents();

    CJobHost m_JobHost{*this};

protected:
    // The job of this scanner: its state, passes and metadata.
    CScanJob m_ScanJob{m_EngineScanner, m_Settings, *this, m_JobHost};
};
