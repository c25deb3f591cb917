// CEngineInterface: the command layer of the scanner engine. Every command of the engine's
// SCSI-style command set is a method that goes through one transport routine, DoSCSICommand,
// over the bound USB still-image device; the layer keeps the last sense record of a failed command
// and turns it into the driver's LLDError.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lld/device/CommandLock.h"
#include "lld/device/CommandRecords.h"
#include "lld/device/LLDError.h"
#include "lld/device/SenseData.h"
#include "platform/types.h"
#include "support/LogClient.h"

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

    // REQUEST SENSE: 18 bytes; afterwards the information field is in host order.
    bool RequestSense(SenseData* pSense);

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
    bool RunCommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength, DWORD dwDirection,
                    bool bAutoSense);
    // One pass of a command in its data buffer (empty without a data phase): the blocks, the
    // phases, the status byte and the caller's data. True when every phase completed.
    bool RunPass(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength, DWORD dwDirection,
                 std::vector<BYTE>& data);
    bool RunPhases(DWORD dwDirection, std::vector<BYTE>& data);
    // The incoming data phase; true when it brought data. *pdwStatusHave: the status bytes it brought.
    bool ReadDataPhase(std::vector<BYTE>& data, DWORD* pdwStatusHave);
    // After a failed phase: cancel and reset the failed pipe, then the other one.
    void RecoverPipes(DWORD dwFailedPipe);
    // A command ended with CHECK CONDITION or a failed phase: the sense data it leaves.
    void HandleFailure(bool bAutoSense);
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

    bool m_bInAutoSense = false;
    CommandBlock m_CommandBlock{};
    StatusBlock m_StatusBlock{};
    std::u16string m_strLastSenseText;
    DataHeader m_DataHeader{};
    SenseData m_LastSense{};
    BYTE m_byStatus = 0;
    CUSBDevice* m_pUSBDevice = nullptr;
    std::vector<std::pair<DWORD, DWORD>> m_CompatibleDevices;
    CCommandLockUser m_CommandLock;
};
