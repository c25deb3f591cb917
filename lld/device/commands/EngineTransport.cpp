// DoSCSICommand: the transport of every engine command over the two bulk pipes.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "lld/device/access/DeviceWait.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/sense/SenseTable.h"
#include "platform/win32.h"
#include "support/log/LogLine.h"
#include "support/utilities/ScopedLock.h"

namespace {

constexpr DWORD kBusyRetryDelayMs = 10;
// A device that keeps answering BUSY for this much device time is not coming back. Generous,
// since the engine may warm its lamp or finish a long document meanwhile.
constexpr ULONGLONG kBusyRetryLimitMs = 5 * 60 * 1000;
// The data room is kept from command to command up to this size; a larger one (a big download)
// is given back after its command.
constexpr std::size_t kKeptDataRoom = 4u << 20;

bool HasDataHeader(const BYTE* data, DWORD dwReceived) {
    return dwReceived >= 8 && data[4] == 0x00 && data[5] == 0x02 && data[6] == 0xB0 && data[7] == 0x00;
}

// A sense that names no reason why the command failed. NO SENSE with ILI or EOM says that the
// transfer was short, which is a reason only for a command that takes a short transfer as its
// answer (the image and patch-code reads); any other command would read as a success.
bool NamesNoReason(const SenseData& sense, bool bShortTransferAccepted) {
    if ((sense.SenseKey & SENSE_KEY_MASK) != 0) {
        return false;
    }
    return !bShortTransferAccepted || (sense.SenseKey & (SENSE_FLAG_ILI | SENSE_FLAG_EOM)) == 0;
}

// An incoming data phase as it lands: its header in the transport's own room, its data (and what
// follows the data, status bytes included) straight in the caller's buffer, read as one run of
// total bytes.
struct IncomingPhase {
    BYTE* header; // DATA_HEADER_LENGTH bytes
    BYTE* data;   // total - DATA_HEADER_LENGTH bytes
    DWORD total;

    // One read into the phase from byte dwAt to its end; the count of bytes it brought.
    DWORD ReadFrom(CUSBDevice& device, DWORD dwAt) const {
        if (dwAt < DATA_HEADER_LENGTH) {
            return device.ReadWithHead(header + dwAt, DATA_HEADER_LENGTH - dwAt, data,
                                       total - DATA_HEADER_LENGTH, false);
        }
        return device.Read(data + (dwAt - DATA_HEADER_LENGTH), total - dwAt, false);
    }
    // dwCount bytes from byte dwFrom on, which the phase holds.
    void CopyOut(DWORD dwFrom, DWORD dwCount, BYTE* pTo) const {
        for (; dwCount > 0 && dwFrom < DATA_HEADER_LENGTH; --dwCount) {
            *pTo++ = header[dwFrom++];
        }
        if (dwCount > 0) {
            std::memcpy(pTo, data + (dwFrom - DATA_HEADER_LENGTH), dwCount);
        }
    }
};

} // namespace

bool CEngineInterface::DoSCSICommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength,
                                     DWORD dwDirection, bool bAutoSense) {
    return CarryCommand(pCDB, dwCDBLength, pBuffer, dwDataLength, dwDirection, bAutoSense, false);
}

bool CEngineInterface::CarryCommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength,
                                    DWORD dwDirection, bool bAutoSense, bool bShortTransferAccepted) {
    KRN_LOG_INFO(*this, u"DoSCSICommand Entered.");
    CScopedLock lock(m_CommandLock.Lock());
    // A message handler run by a device wait here could issue a command of its own on this thread.
    CNoMessageDispatchScope noDispatch;
    bool bResult = false;
    if (pCDB == nullptr || dwCDBLength == 0 || dwCDBLength > MAX_CDB_LENGTH) {
        bResult =
            FailCommand(u"DoSCSICommand failed because the CDB length %d does not fit the command block",
                        dwCDBLength, SENSE_KEY_REFUSED, SENSE_ASC_REFUSED, SENSE_ASCQ_REFUSED, bAutoSense);
    } else if (dwDataLength > 0xFFFFFFFF - DATA_HEADER_LENGTH) {
        bResult =
            FailCommand(u"DoSCSICommand failed because the data length %u leaves no room for the data header",
                        dwDataLength, SENSE_KEY_REFUSED, SENSE_ASC_REFUSED, SENSE_ASCQ_REFUSED, bAutoSense);
    } else {
        bResult = RunCommand(pCDB, dwCDBLength, pBuffer, dwDataLength, dwDirection, bAutoSense,
                             bShortTransferAccepted);
    }
    KRN_LOG_INFO(*this, u"DoSCSICommand Exit. [%s]", bResult ? u"TRUE" : u"FALSE");
    return bResult;
}

bool CEngineInterface::RunCommand(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength,
                                  DWORD dwDirection, bool bAutoSense, bool bShortTransferAccepted) {
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        DumpBefore(pCDB, dwCDBLength, pBuffer, dwDataLength, dwDirection);
    }
    if (!m_bInAutoSense && m_bSenseHeld && m_byStatus == SCSI_STATUS_CHECK_CONDITION && bAutoSense &&
        pCDB[0] == engine_commands::opcode::kRequestSense) {
        return AnswerFromLastSense(pCDB, dwCDBLength, pBuffer, dwDataLength);
    }
    if ((pBuffer == nullptr || dwDataLength == 0) && dwDirection != SCSI_DIRECTION_NONE) {
        KRN_LOG_WARN(*this, u"Detected no data condition and incorrect direction flag, correcting");
        dwDirection = SCSI_DIRECTION_NONE;
    }
    if (m_pUSBDevice == nullptr) {
        return FailCommand(u"DoSCSICommand failed because no device is bound", 0, SENSE_KEY_NO_CONNECTION,
                           SENSE_ASC_NO_CONNECTION, SENSE_ASCQ_NO_CONNECTION, bAutoSense);
    }
    // Only an outgoing data phase needs the room (an incoming one lands in the caller's buffer): a
    // command without one may name any length. The room only grows; it is never cleared, as every
    // byte of it that is sent is written first.
    const DWORD dwTotal = dwDirection == SCSI_DIRECTION_WRITE ? dwDataLength + DATA_HEADER_LENGTH : 0;
    if (m_DataRoom.size() < dwTotal) {
        try {
            m_DataRoom.resize(dwTotal);
        } catch (const std::bad_alloc&) {
            return FailCommand(
                u"DoSCSICommand failed because a data buffer of %u bytes could not be allocated",
                dwDataLength, SENSE_KEY_REFUSED, SENSE_ASC_REFUSED, SENSE_ASCQ_REFUSED, bAutoSense);
        }
    }
    struct RoomTrim {
        std::vector<BYTE>& room;
        ~RoomTrim() {
            if (room.size() > kKeptDataRoom) {
                std::vector<BYTE>().swap(room);
            }
        }
    } trim{m_DataRoom};
    bool bBusySeen = false;
    ULONGLONG ullBusySince = 0;
    for (;;) {
        const bool bComplete = RunPass(pCDB, dwCDBLength, pBuffer, dwDataLength, dwDirection);
        if (m_byStatus == SCSI_STATUS_CHECK_CONDITION || !bComplete) {
            HandleFailure(bAutoSense, bShortTransferAccepted);
            return false;
        }
        KRN_LOG_INFO(*this, u"Status Byte: %02X", m_byStatus);
        if (m_byStatus != SCSI_STATUS_BUSY) {
            return true;
        }
        const ULONGLONG ullNow = GetTickCount64();
        if (!bBusySeen) {
            bBusySeen = true;
            ullBusySince = ullNow;
        } else if (ullNow - ullBusySince >= kBusyRetryLimitMs) {
            return FailCommand(u"DoSCSICommand failed because the scanner stayed busy for %u ms",
                               static_cast<DWORD>(ullNow - ullBusySince), SENSE_KEY_NO_CONNECTION,
                               SENSE_ASC_NO_CONNECTION, SENSE_ASCQ_NO_CONNECTION, bAutoSense);
        }
        KRN_LOG_WARN(*this, u"Scanner busy - trying again...");
        Sleep(kBusyRetryDelayMs);
    }
}

bool CEngineInterface::RunPass(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer, DWORD dwDataLength,
                               DWORD dwDirection) {
    m_CommandBlock = {};
    m_StatusBlock = {};
    m_DataHeader = {};
    PutBigEndian32(m_CommandBlock.BlockLength, COMMAND_BLOCK_LENGTH);
    PutBigEndian16(m_CommandBlock.BlockType, COMMAND_BLOCK_TYPE);
    PutBigEndian16(m_CommandBlock.BlockTag, COMMAND_BLOCK_TAG);
    std::memcpy(m_CommandBlock.CDB, pCDB, dwCDBLength);
    if (!m_bInAutoSense) {
        m_LastSense = {};
        m_bSenseHeld = false;
    }
    const DWORD dwTotal = dwDirection != SCSI_DIRECTION_NONE ? dwDataLength + DATA_HEADER_LENGTH : 0;
    if (dwDirection == SCSI_DIRECTION_WRITE && m_DataRoom.size() < dwTotal) {
        return false; // RunCommand made the room; a pass never writes beyond it
    }
    if (dwDirection == SCSI_DIRECTION_WRITE) {
        PutBigEndian32(m_DataHeader.TotalLength, dwTotal);
        PutBigEndian16(m_DataHeader.BlockType, DATA_HEADER_TYPE);
        PutBigEndian16(m_DataHeader.BlockTag, DATA_HEADER_TAG);
        std::memcpy(m_DataRoom.data(), &m_DataHeader, DATA_HEADER_LENGTH);
        std::memcpy(m_DataRoom.data() + DATA_HEADER_LENGTH, pBuffer, dwDataLength);
    }
    DWORD dwReceived = 0;
    const bool bComplete = RunPhases(dwDirection, pBuffer, dwTotal, &dwReceived);
    m_byStatus = m_StatusBlock.Status[3];
    if (bComplete && dwDirection == SCSI_DIRECTION_READ) {
        // The caller has the bytes after the header that this pass received, status bytes and
        // all, where they landed; every byte the device did not send reads as zero.
        const DWORD dwLanded =
            std::min(dwReceived > DATA_HEADER_LENGTH ? dwReceived - DATA_HEADER_LENGTH : 0, dwDataLength);
        std::memset(pBuffer + dwLanded, 0, dwDataLength - dwLanded);
        if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
            DumpAfter(pCDB, dwCDBLength, pBuffer, dwDataLength);
        }
    }
    return bComplete;
}

bool CEngineInterface::RunPhases(DWORD dwDirection, BYTE* pBuffer, DWORD dwTotal, DWORD* pdwReceived) {
    if (m_pUSBDevice->Write(&m_CommandBlock, COMMAND_BLOCK_LENGTH, true) < COMMAND_BLOCK_LENGTH) {
        KRN_LOG_ERROR(*this, u"Detected Write Command Phase failure");
        m_pUSBDevice->CancelPipeIo(WRITE_DATA_PIPE);
        return false;
    }
    DWORD dwStatusHave = 0;
    if (dwDirection == SCSI_DIRECTION_WRITE) {
        const DWORD dwWritten = m_pUSBDevice->Write(m_DataRoom.data(), dwTotal, false);
        // A short write leaves the device waiting for the rest: the phase failed.
        if (dwWritten < dwTotal) {
            KRN_LOG_ERROR(*this, u"Detected Write Data Phase failure");
            RecoverPipes(WRITE_DATA_PIPE);
            return false;
        }
        KRN_LOG_INFO(*this, u"Actual bytes transferred = %d", dwWritten);
    } else if (dwDirection == SCSI_DIRECTION_READ &&
               !ReadDataPhase(pBuffer, dwTotal, pdwReceived, &dwStatusHave)) {
        return false;
    }
    if (dwStatusHave == STATUS_BLOCK_LENGTH) {
        return true;
    }
    const DWORD dwStatusNeeded = STATUS_BLOCK_LENGTH - dwStatusHave;
    BYTE* pStatusRest = reinterpret_cast<BYTE*>(&m_StatusBlock) + dwStatusHave;
    if (m_pUSBDevice->Read(pStatusRest, dwStatusNeeded, false) < dwStatusNeeded) {
        KRN_LOG_ERROR(*this, u"Detected Read Status Phase failure");
        RecoverPipes(READ_DATA_PIPE);
        return false;
    }
    return true;
}

bool CEngineInterface::ReadDataPhase(BYTE* pBuffer, DWORD dwTotal, DWORD* pdwReceived, DWORD* pdwStatusHave) {
    const IncomingPhase phase{m_IncomingHeader, pBuffer, dwTotal};
    DWORD dwReceived = std::min(phase.ReadFrom(*m_pUSBDevice, 0), dwTotal);
    if (dwReceived == 0) {
        KRN_LOG_ERROR(*this, u"Detected Read Data Phase failure");
        RecoverPipes(READ_DATA_PIPE);
        return false;
    }
    const bool bHeader = HasDataHeader(m_IncomingHeader, dwReceived);
    DWORD dwDeviceTotal = 0;
    if (dwReceived < dwTotal && bHeader) {
        // The device announced how much it sends: read on until it has, or stops sending.
        dwDeviceTotal = GetBigEndian32(m_IncomingHeader);
        DWORD dwLast = dwReceived;
        while (dwReceived < dwDeviceTotal && dwReceived < dwTotal && dwLast != 0) {
            dwLast = std::min(phase.ReadFrom(*m_pUSBDevice, dwReceived), dwTotal - dwReceived);
            // A device that sends nothing more (a zero-length packet, or silence until the time-out)
            // has ended its transfer short, with the status at its end. A read that fails otherwise
            // (the device is gone) leaves the data incomplete: its last bytes are not a status.
            const DWORD dwError = m_pUSBDevice->GetLastDeviceError();
            if (dwLast == 0 && dwError != 0 && dwError != WAIT_TIMEOUT) {
                KRN_LOG_ERROR(*this, u"Detected Read Data Phase failure");
                RecoverPipes(READ_DATA_PIPE);
                return false;
            }
            dwReceived += dwLast;
        }
    }
    if (dwReceived < dwTotal && bHeader) {
        // The bytes beyond the data are (the start of) the status block.
        DWORD dwDataEnd = dwReceived;
        if (dwReceived >= dwDeviceTotal) {
            dwDataEnd = dwDeviceTotal;
        } else if (dwReceived > STATUS_BLOCK_LENGTH) {
            dwDataEnd = dwReceived - STATUS_BLOCK_LENGTH;
        }
        const DWORD dwStatusBytes = std::min(dwReceived - dwDataEnd, STATUS_BLOCK_LENGTH);
        if (dwDataEnd + dwStatusBytes <= dwTotal) {
            phase.CopyOut(dwDataEnd, dwStatusBytes, reinterpret_cast<BYTE*>(&m_StatusBlock));
            *pdwStatusHave = dwStatusBytes;
        }
    }
    KRN_LOG_INFO(*this, u"Actual bytes transferred = %d", dwReceived);
    *pdwReceived = dwReceived;
    return true;
}

void CEngineInterface::RecoverPipes(DWORD dwFailedPipe) {
    const DWORD dwOtherPipe = dwFailedPipe == WRITE_DATA_PIPE ? READ_DATA_PIPE : WRITE_DATA_PIPE;
    m_pUSBDevice->CancelPipeIo(dwFailedPipe);
    m_pUSBDevice->ResetPipe(dwFailedPipe);
    m_pUSBDevice->CancelPipeIo(dwOtherPipe);
    m_pUSBDevice->ResetPipe(dwOtherPipe);
}

void CEngineInterface::HandleFailure(bool bAutoSense, bool bShortTransferAccepted) {
    KRN_LOG_WARN(*this, u"Received a check condition status byte.");
    if (bAutoSense && !m_bInAutoSense) {
        m_bInAutoSense = true;
        RequestSense(&m_LastSense);
        m_bInAutoSense = false;
        m_byStatus = SCSI_STATUS_CHECK_CONDITION;
        m_bSenseHeld = true;
    }
    // A failed command must never read as success: without a reason of its own (no sense could be
    // fetched, the device sent an empty one, or one that only tells of a short transfer to a
    // command that cannot take one) it reads as an unreachable scanner.
    if (!m_bInAutoSense && NamesNoReason(m_LastSense, bShortTransferAccepted)) {
        SetLastSense(SENSE_KEY_NO_CONNECTION, SENSE_ASC_NO_CONNECTION, SENSE_ASCQ_NO_CONNECTION);
    }
    ReportLastSense();
}

bool CEngineInterface::FailCommand(const WCHAR* pszLine, DWORD dwValue, BYTE byKey, BYTE byAsc, BYTE byAscq,
                                   bool bAutoSense) {
    KRN_LOG_ERROR(*this, pszLine, dwValue);
    if (!m_bInAutoSense) {
        m_LastSense = {};
    }
    SetLastSense(byKey, byAsc, byAscq);
    if (bAutoSense && !m_bInAutoSense) {
        m_byStatus = SCSI_STATUS_CHECK_CONDITION;
    }
    if (!m_bInAutoSense) {
        // The device holds no sense of this (it never saw the command, or answered only BUSY):
        // the layer's own sense is the answer to the next REQUEST SENSE.
        m_bSenseHeld = bAutoSense;
    }
    ReportLastSense();
    return false;
}

bool CEngineInterface::Refuse(const WCHAR* pszLine, DWORD dwValue) {
    // The last sense and the status byte change only under the lock, as in every command.
    CScopedLock lock(m_CommandLock.Lock());
    return FailCommand(pszLine, dwValue, SENSE_KEY_REFUSED, SENSE_ASC_REFUSED, SENSE_ASCQ_REFUSED, true);
}

bool CEngineInterface::FailShortTransfer(const WCHAR* pszLine, DWORD dwResidue) {
    CScopedLock lock(m_CommandLock.Lock());
    return FailCommand(pszLine, dwResidue, SENSE_KEY_NO_CONNECTION, SENSE_ASC_NO_CONNECTION,
                       SENSE_ASCQ_NO_CONNECTION, true);
}

void CEngineInterface::ReportLastSense() {
    if (InterpretSenseData(m_LastSense) != LLD_UNKNOWN_ERROR) {
        KRN_LOG_ERROR(*this, u"Calling GetLastError(): %s", GetLastError().c_str());
    }
}

void CEngineInterface::SetLastSense(BYTE byKey, BYTE byAsc, BYTE byAscq) {
    m_LastSense.SenseKey = byKey;
    m_LastSense.SenseCode = byAsc;
    m_LastSense.SenseQualifier = byAscq;
}

bool CEngineInterface::AnswerFromLastSense(const BYTE* pCDB, DWORD dwCDBLength, BYTE* pBuffer,
                                           DWORD dwDataLength) {
    SenseData wire = m_LastSense;
    InfoBytesToWireOrder(wire);
    if (pBuffer != nullptr) {
        std::memcpy(pBuffer, &wire, std::min<DWORD>(dwDataLength, sizeof(wire)));
        if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
            DumpAfter(pCDB, dwCDBLength, pBuffer, dwDataLength);
        }
    }
    m_byStatus = SCSI_STATUS_GOOD;
    m_bSenseHeld = false;
    return true;
}
