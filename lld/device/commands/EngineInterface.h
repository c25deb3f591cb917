// CEngineInterface: the command layer of the scanner engine. Every command of the engine's
// SCSI-style command set is a method that goes through one transport routine, DoSCSICommand,
// over the bound USB still-image device; the layer keeps the last sense record of a failed command
// and turns it into the driver's LLDError.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lld/device/commands/CommandLock.h"
#include "lld/device/records/CommandRecords.h"
#include "lld/device/records/ImprinterRecords.h"
#include "lld/device/records/PanelRecords.h"
#include "lld/device/records/QueryRecords.h"
#include "lld/device/records/SenseData.h"
#include "lld/device/records/WindowRecords.h"
#include "lld/device/sense/LLDError.h"
#include "platform/winapi/types.h"
#include "support/log/LogClient.h"

class CDevice;
class CUSBDevice;

class CEngineInterface : public CLogClient {
public:
    CEngineInterface();
    // Not virtual: nothing deletes the layer through a base pointer.
    ~CEngineInterface();

    // False for null; true when the device's USB ids are those of a compatible scanner.
    virtual bool IsCompatibleDevice(CUSBDevice* pDevice);

    // Carries one command: the CDB (1 to 12 bytes), then the data phase of dwDirection
    // (SCSI_DIRECTION_*), then the status. True when every phase completed and the status was
    // not CHECK CONDITION. With bAutoSense a failure fetches the sense data into the last sense.
    bool DoSCSICommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength,
                       DWORD dwDirection, bool bAutoSense);

    // Binds a compatible USB device (not owned); a refused device leaves an earlier binding.
    // Whether a device is bound afterwards.
    bool SetDevice(CDevice* pDevice);
    CUSBDevice* GetDevice() const { return m_pUSBDevice; }
    // The request time-out of the bound device; INFINITE waits without limit.
    void SetTimeout(DWORD dwMilliseconds);

    // Reverses the byte order of the multi-byte fields of an 84-byte window descriptor, in place;
    // twice gives the record back.
    static void SwapWindowByteOrder(BYTE* pWindowDescriptor);

    // The engine's command set. Each command returns true when the device accepted it (or, where
    // said, when the command accepts the condition), false with the reason in the last sense.
    // Records are converted between the device's big-endian order and host order as each says.

    // Identification, status and buffer queries.
    bool TestUnitReady();
    // REQUEST SENSE: 18 bytes; afterwards the information field is in host order.
    bool RequestSense(SenseData* pSense);
    // The first call also keeps bytes 32-35 as the firmware revision, whatever its outcome.
    bool Inquiry(InquiryData* pInquiry);
    bool ReadPageStatus(PageStatus* pStatus, bool bBackSide, BYTE byPage, bool bSecondWindow);
    bool GetScannerStatus(ScannerStatus* pStatus);
    bool ReadDocument(bool* pbDocumentPresent, BYTE* pbySizeCode);
    // Data type 93h; a success also refreshes the process-wide copy.
    bool ReadSupportInfo(SupportInfo* pSupportInfo);
    // Data type 90h; a short transfer counts as success, with the missing bytes zero.
    bool ReadSupportInfo(BYTE byPage, bool bBackSide, PatchCodeInfo* pPatchCode);
    // Data type 92h.
    bool ReadSupportInfo(BYTE byPage, bool bBackSide, ControlSheetInfo* pControlSheet);
    bool GetDataBufferStatus(DWORD* pdwFilledBytes, BYTE* pbyWindowId);
    bool GetVersion(VersionData* pVersion);
    bool GetSN(std::u16string* pSerialNumber);

    // Scan set-up and image transfer.
    bool ReleaseUnit();
    bool Scan();
    // Null sends an empty SET WINDOW, which clears the windows. Otherwise the header's length is
    // set by the device's sRGB capability; the buffer is back in host order afterwards.
    bool SetWindow(WindowData* pWindow);
    // A short transfer (ILI or EOM) counts as success; *pdwBytesRead says how much arrived.
    bool ReadImageData(DWORD dwBytesToRead, BYTE* pBuffer, bool bBackSide, bool* pbEndOfMedium,
                       DWORD* pdwBytesRead, bool* pbIncorrectLength, BYTE byPage, bool bSecondWindow);
    // pTable: 256 entries.
    bool SendGammaCorrData(const BYTE* pTable, BYTE byQualifier, bool bBackSide);
    bool ObjectPositionLoad();
    bool ObjectPositionUnLoad();
    bool SetManualFeedTimeout(WORD wTimeout);
    // Sends the first seven bytes and byTextLength bytes of text (at most 72).
    bool SetImprinterParams(ImprinterRecord* pRecord, BYTE byTextLength, bool bFrontImprinter);
    // The record is left in wire order.
    bool SetBarcodeParams(PatchCodeRecord* pRecord);

    // Panel, counters, clock and power.
    // A null chunk sends offset 0 and length 0 without data: the end of a download.
    bool SendFirmware(const BYTE* pChunk, WORD wLength, DWORD dwOffset);
    bool GetCounter(CounterData* pCounter);
    // A failure leaves the record cleared.
    bool GetAllCounters(AllCounters* pCounters);
    bool ClearWarning(const CounterReset* pReset);
    bool ClearWarning(DWORD dwCleaningThreshold, DWORD dwReplacementThreshold);
    bool SetTime(const ClockData* pClock);
    bool Wakup_Sleep(bool bWake);
    bool GetKeyEvent(KeyEvent* pEvent);
    bool GetKeyEvent(FeedStatus* pStatus);
    bool GetDuplexLED(bool* pbOn);
    bool SetIndicator(BYTE byFunction);
    // pImage: PANEL_IMAGE_LENGTH bytes.
    bool SetLCDImage(const BYTE* pImage);
    bool SetColor(BYTE byTextRed, BYTE byTextGreen, BYTE byTextBlue, BYTE byBackRed, BYTE byBackGreen,
                  BYTE byBackBlue);
    // Minutes, as the driver core counts them.
    bool GetSleepTime(WORD* pwSleepTime, WORD* pwOffTime);
    bool SetSleepTime(WORD wSleepTime, WORD wOffTime);
    // Probes the device once per process.
    bool GetPowerOffSupport();
    bool IsPowerOffFirmware();

    // The firmware revision that the first Inquiry kept (empty before).
    const std::string& GetFirmwareRevision() const { return m_strFirmwareRevision; }
    // The process-wide copy of the last SupportInfo read successfully (zero before).
    static SupportInfo GetProcessSupportInfo();
    // For tests: the process-wide state as at load (no SupportInfo, power-off support not probed).
    static void ResetProcessState();

    // The LLDError of a sense record; keeps its short text as the last sense text.
    LLDError InterpretSenseData(const SenseData& sense);
    // The short text of the last sense, interpreted again.
    std::u16string GetLastError();
    // The short text of the last interpretation.
    const std::u16string& GetLastSenseText() const { return m_strLastSenseText; }
    // The fixed message of a code, or "Unknown Error Code".
    static std::u16string GetErrorString(LLDError code);

    const SenseData& GetLastSense() const { return m_LastSense; }
    BYTE GetStatusByte() const { return m_byStatus; }

private:
    // DoSCSICommand, for every caller. bShortTransferAccepted: the command takes a short transfer
    // (NO SENSE with ILI or EOM) as its answer; for every other command such a failure is one
    // without a usable reason.
    bool CarryCommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength,
                      DWORD dwDirection, bool bAutoSense, bool bShortTransferAccepted);
    bool RunCommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength, DWORD dwDirection,
                    bool bAutoSense, bool bShortTransferAccepted);
    // One pass of a command: the blocks, the phases, the status byte and the caller's data. An
    // outgoing data phase crosses the pipe from the data room, an incoming one lands in the
    // incoming header and straight in the caller's buffer. True when every phase completed.
    bool RunPass(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength, DWORD dwDirection);
    // dwTotal: the data phase's bytes with its header (0 without one); an outgoing phase is in the
    // room, which holds it; an incoming one has pBuffer for its dwTotal - header bytes of data.
    bool RunPhases(DWORD dwDirection, BYTE* pBuffer, DWORD dwTotal, DWORD* pdwReceived);
    // The incoming data phase; true when it brought data. *pdwReceived: the bytes read, header and
    // any status included; *pdwStatusHave: the status bytes among them.
    bool ReadDataPhase(BYTE* pBuffer, DWORD dwTotal, DWORD* pdwReceived, DWORD* pdwStatusHave);
    // After a failed phase: cancel and reset the failed pipe, then the other one.
    void RecoverPipes(DWORD dwFailedPipe);
    // A command ended with CHECK CONDITION or a failed phase: the sense data it leaves.
    void HandleFailure(bool bAutoSense, bool bShortTransferAccepted);
    // A command that ends without (further) device I/O: false, with the error line and this sense.
    bool FailCommand(const WCHAR* pszLine, DWORD dwValue, BYTE byKey, BYTE byAsc, BYTE byAscq,
                     bool bAutoSense);
    void ReportLastSense();
    void SetLastSense(BYTE byKey, BYTE byAsc, BYTE byAscq);
    // REQUEST SENSE while a check condition is pending: answered from the last sense.
    bool AnswerFromLastSense(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength);

    void DumpBefore(const BYTE* pCDB, DWORD dwCDBLength, const BYTE* pBuffer, DWORD dwDataLength,
                    DWORD dwDirection);
    void DumpAfter(const BYTE* pCDB, DWORD dwCDBLength, const BYTE* pBuffer, DWORD dwDataLength);
    void WriteDump(const std::u16string& strText);

    DWORD GetProductId() const;
    bool IsGroupA() const;
    bool IsGroupB() const;
    void TraceEntered(const WCHAR* pszCommand);
    bool TraceExit(const WCHAR* pszCommand, bool bResult);
    // Bad input from the caller: nothing is sent, and the last sense says why.
    bool Refuse(const WCHAR* pszLine, DWORD dwValue);
    // A short transfer whose residue cannot be: the command failed without a usable reason.
    bool FailShortTransfer(const WCHAR* pszLine, DWORD dwResidue);
    // The 10-byte READ and vendor commands: opcode, code in byte 2, bytes 4 and 5, length in 6-8.
    bool SendCommand10(BYTE byOpcode, BYTE byCode, BYTE byByte4, BYTE byByte5, DWORD dwAllocation,
                       BYTE* pBuffer, DWORD dwDataLength, DWORD dwDirection,
                       bool bShortTransferAccepted = false);
    void LogWindowDescriptor(const WindowData& window);
    bool ReadKeyEventEmulated(KeyEvent* pEvent);
    bool ReadKeyEventGroupA(KeyEvent* pEvent);
    WORD SleepTimesLength();

    std::string m_strFirmwareRevision;
    // The panel key of the key-level form, which reports only whether it is down.
    bool m_bKeyPressed = false;
    bool m_bLongPressPending = false;
    DWORD m_dwKeyPressTick = 0;

    bool m_bInAutoSense = false;
    CommandBlock m_CommandBlock{};
    StatusBlock m_StatusBlock{};
    std::u16string m_strLastSenseText;
    DataHeader m_DataHeader{};
    // An outgoing data phase's header and data as they cross the pipe, kept between commands.
    std::vector<BYTE> m_DataRoom;
    // The header of the incoming data phase; its data goes to the caller's buffer behind it.
    BYTE m_IncomingHeader[DATA_HEADER_LENGTH]{};
    SenseData m_LastSense{};
    // The last sense is what the device (or the layer, for a command that never reached it) said
    // about the failed command: a REQUEST SENSE of the command set is answered from it. Not after
    // a pass-through failure, whose sense the device still holds.
    bool m_bSenseHeld = false;
    BYTE m_byStatus = 0;
    CUSBDevice* m_pUSBDevice = nullptr;
    std::vector<std::pair<DWORD, DWORD>> m_CompatibleDevices;
    CCommandLockUser m_CommandLock;
};
