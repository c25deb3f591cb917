// The state the scan engine polls: page status, scanner status, the document in the feeder and
// the device's image buffer.
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/RecordDump.h"
#include "lld/device/records/ByteOrder.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

namespace {

// Polls the device for its present state: each method reads one small record and hands it over as
// a structure or as separate values. Page status and scanner status are read straight into the
// caller's record and their multi-byte fields swapped there. The document and buffer queries read
// into a zeroed local record, log it and pass on only the decoded parts. Side and window are
// combined into one identifier byte for the page status. No state is kept between calls.
BYTE WindowIdOf(bool bBackSide, bool bSecondWindow) {
    return static_cast<BYTE>((bBackSide ? WINDOW_ID_BACK_FLAG : 0) |
                             (bSecondWindow ? WINDOW_ID_SECOND_FLAG : 0));
}

} // namespace

// The swaps below run even after a failed read, so the record means something only when the result
// is true.
bool CEngineInterface::ReadPageStatus(PageStatus* pStatus, bool bBackSide, BYTE byPage, bool bSecondWindow) {
    const bool bResult = SendCommand10(
        opcode::kRead10, read_type::kPageStatus, byPage, WindowIdOf(bBackSide, bSecondWindow),
        sizeof(PageStatus), reinterpret_cast<BYTE*>(pStatus), sizeof(PageStatus), SCSI_DIRECTION_READ);
    SwapField(pStatus, offsetof(PageStatus, wReserved_0x01), sizeof(WORD));
    SwapField(pStatus, offsetof(PageStatus, wReserved_0x04), sizeof(WORD));
    return bResult;
}

// As with the page status, the conversion does not depend on the result; dwStatus may be tested
// against host-order masks only after a success.
bool CEngineInterface::GetScannerStatus(ScannerStatus* pStatus) {
    const bool bResult =
        SendCommand10(opcode::kVendorRead, vendor_read::kScannerStatus, 0x00, 0x00, sizeof(ScannerStatus),
                      reinterpret_cast<BYTE*>(pStatus), sizeof(ScannerStatus), SCSI_DIRECTION_READ);
    SwapField(pStatus, offsetof(ScannerStatus, dwStatus), sizeof(DWORD));
    SwapField(pStatus, offsetof(ScannerStatus, dwReserved_0x08), sizeof(DWORD));
    return bResult;
}

bool CEngineInterface::ReadDocument(bool* pbDocumentPresent, BYTE* pbySizeCode) {
    TraceEntered(u"ReadDocument");
    // Zeroed so that a read that delivers nothing decodes as no document and size code 0.
    DocumentStatus status{};
    const bool bResult =
        SendCommand10(opcode::kRead10, read_type::kDocumentStatus, 0x00, 0x00, sizeof(status),
                      reinterpret_cast<BYTE*>(&status), sizeof(status), SCSI_DIRECTION_READ);
    // The dump comes before any look at bResult, so failed reads are logged too.
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Byte(u"byDocumentSize", status.byDocumentSize);
        dump.Bytes(u"byReserved_0x01", status.byReserved_0x01, sizeof(status.byReserved_0x01));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    // Meaningful only after a success; every caller tests the result first.
    *pbDocumentPresent = (status.byDocumentSize & DOCUMENT_PRESENT) != 0;
    *pbySizeCode = status.byDocumentSize & DOCUMENT_SIZE_MASK;
    return TraceExit(u"ReadDocument", bResult);
}

// Both outputs are left untouched on failure, so a caller that ignores the result sees its own old
// values.
bool CEngineInterface::GetDataBufferStatus(DWORD* pdwFilledBytes, BYTE* pbyWindowId) {
    TraceEntered(u"GetDataBufferStatus");
    BufferStatus status{};
    const BYTE cdb[10] = {opcode::kBufferStatus, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          sizeof(status),        0x00};
    const bool bResult = DoSCSICommand(cdb, sizeof(cdb), reinterpret_cast<BYTE*>(&status), sizeof(status),
                                       SCSI_DIRECTION_READ, true);
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Bytes(u"byBufStatusLen", status.byBufStatusLen, sizeof(status.byBufStatusLen));
        dump.Byte(u"byReserved_0x03", status.byReserved_0x03);
        dump.Byte(u"byWindowId", status.byWindowId);
        dump.Bytes(u"byReserved_0x05", status.byReserved_0x05, sizeof(status.byReserved_0x05));
        dump.Bytes(u"byFilledDataInByte", status.byFilledDataInByte, sizeof(status.byFilledDataInByte));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    if (bResult) {
        // The count is a three-byte big-endian number, which SwapField with a WORD or DWORD size
        // cannot convert. The bytes 0x01, 0x02, 0x03 give 65536 + 512 + 3 = 66051, and the largest
        // count is 16777215.
        const BYTE* pFilled = status.byFilledDataInByte;
        *pdwFilledBytes =
            (static_cast<DWORD>(pFilled[0]) << 16) | (static_cast<DWORD>(pFilled[1]) << 8) | pFilled[2];
        *pbyWindowId = status.byWindowId;
    }
    return TraceExit(u"GetDataBufferStatus", bResult);
}
