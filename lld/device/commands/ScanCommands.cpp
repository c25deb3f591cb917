// Scan set-up and image transfer: SET WINDOW, the gamma tables, the imprinter and patch-code
// parameters, the manual-feed time-out, SCAN, the image READ, the unit release and the sheet feed.
#include <algorithm>
#include <cstring>

#include "lld/device/LowBits.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/EngineProcessState.h"
#include "lld/device/commands/RecordDump.h"
#include "lld/device/records/ByteOrder.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

namespace {

// Prepares a scan and moves its data: each method fills or converts a record, sends one command
// and returns whether it succeeded. Commands go out through SendCommand10 or as a CDB built on the
// spot for DoSCSICommand. Records are kept in host order by callers and turned to big-endian just
// before sending; the window is turned back afterwards, the patch-code record is not. The window
// length depends on the support information held in the process state, so that has to be read
// before a window is set. A failed image read is judged again from the last sense data, since a
// short transfer also arrives as a failure.
constexpr std::size_t kGammaEntries = 256;
constexpr std::size_t kGammaOffset = 10;
constexpr DWORD kMaxReadCount = 0xFFFFFF; // the CDB carries 24 bits

// The 16-bit fields of the patch-code record that need swapping; a new word field has to be added
// here or it goes out in host order.
const std::size_t kBarcodeWordOffsets[] = {
    offsetof(PatchCodeRecord, wSearchLeft), offsetof(PatchCodeRecord, wSearchTop),
    offsetof(PatchCodeRecord, wSearchWidth), offsetof(PatchCodeRecord, wSearchLength)};

// SetWindow calls this once before and once after the transfer, so it has to stay its own inverse.
// The header length and the descriptor are swapped separately.
void WindowToWireOrder(WindowData& window) {
    SwapField(&window.Header, offsetof(WindowHeader, wBlockLengthInBytes), sizeof(WORD));
    CEngineInterface::SwapWindowByteOrder(reinterpret_cast<BYTE*>(&window.Descriptor));
}

// Expects the window in host order; after WindowToWireOrder the words and double words would print
// with their bytes reversed.
std::u16string FormatWindow(const WindowData& window) {
    const WindowDescriptor& d = window.Descriptor;
    RecordDump dump;
    dump.Bytes(u"Header.byReserved_0x00", window.Header.byReserved_0x00,
               sizeof(window.Header.byReserved_0x00));
    dump.Line(CLogInterface::Format(u"Header.wBlockLengthInBytes = %d\n", window.Header.wBlockLengthInBytes));
    dump.Byte(u"byWindowIdentifier", d.byWindowIdentifier);
    dump.Byte(u"byReserved_0x01", d.byReserved_0x01);
    dump.Word(u"wXRes", d.wXRes);
    dump.Word(u"wYRes", d.wYRes);
    dump.Dword(u"dwUpperLeftX", d.dwUpperLeftX);
    dump.Dword(u"dwUpperLeftY", d.dwUpperLeftY);
    dump.Dword(u"dwWidth", d.dwWidth);
    dump.Dword(u"dwLength", d.dwLength);
    dump.Byte(u"byBrightness", d.byBrightness);
    dump.Byte(u"byThreshold", d.byThreshold);
    dump.Byte(u"byContrast", d.byContrast);
    dump.Byte(u"byImgComposition", d.byImgComposition);
    dump.Byte(u"byBitsPerPixel", d.byBitsPerPixel);
    dump.Word(u"wHalfTonePattern", d.wHalfTonePattern);
    dump.Byte(u"byRIF_Padding", d.byRIF_Padding);
    dump.Word(u"wBitOrdering", d.wBitOrdering);
    dump.Byte(u"byCompressionType", d.byCompressionType);
    dump.Byte(u"byCompressionTypeArg", d.byCompressionTypeArg);
    dump.Bytes(u"byReserved_0x22", d.byReserved_0x22, sizeof(d.byReserved_0x22));
    dump.Byte(u"byVendorID", d.byVendorID);
    dump.Byte(u"bySupportedFeatures_0x29", d.bySupportedFeatures_0x29);
    dump.Byte(u"byMirrorImage", d.byMirrorImage);
    dump.Byte(u"byImageEmphasis", d.byImageEmphasis);
    dump.Byte(u"byGammaCorrection", d.byGammaCorrection);
    dump.Byte(u"bySupportedFeatures_0x2D", d.bySupportedFeatures_0x2D);
    dump.Byte(u"bySupportedFeatures_0x2E", d.bySupportedFeatures_0x2E);
    dump.Byte(u"byDocumentSize", d.byDocumentSize);
    dump.Dword(u"dwDocumentWidth", d.dwDocumentWidth);
    dump.Dword(u"dwDocumentLength", d.dwDocumentLength);
    dump.Byte(u"bySupportedFeatures_0x38", d.bySupportedFeatures_0x38);
    dump.Byte(u"byContinuScanningPage", d.byContinuScanningPage);
    dump.Byte(u"byAutoThresholdMode", d.byAutoThresholdMode);
    dump.Byte(u"byAutoSeparatonMode", d.byAutoSeparatonMode);
    dump.Byte(u"byStdWhiteLevelMode", d.byStdWhiteLevelMode);
    dump.Byte(u"byNoiseReduction", d.byNoiseReduction);
    dump.Byte(u"bySupportedFeatures_0x3E", d.bySupportedFeatures_0x3E);
    dump.Byte(u"byStopMode", d.byStopMode);
    dump.Byte(u"byRedChoroma", d.byRedChoroma);
    dump.Byte(u"byBlueChoroma", d.byBlueChoroma);
    return dump.Text();
}

} // namespace

bool CEngineInterface::ReleaseUnit() {
    TraceEntered(u"ReleaseUnit");
    // A six-byte command without a data phase, hence the null buffer and zero length.
    const BYTE cdb[6] = {opcode::kReleaseUnit, 0x00, 0x00, 0x00, 0x00, 0x00};
    return TraceExit(u"ReleaseUnit", DoSCSICommand(cdb, sizeof(cdb), nullptr, 0, SCSI_DIRECTION_NONE, true));
}

bool CEngineInterface::Scan() {
    TraceEntered(u"Scan");
    // The transfer length in the CDB is zero, so no list of window identifiers follows the
    // command.
    const BYTE cdb[6] = {opcode::kScan, 0x00, 0x00, 0x00, 0x00, 0x00};
    return TraceExit(u"Scan", DoSCSICommand(cdb, sizeof(cdb), nullptr, 0, SCSI_DIRECTION_NONE, true));
}

// Formats the whole window without testing the log level; SetWindow tests it first to spare that
// work.
void CEngineInterface::LogWindowDescriptor(const WindowData& window) {
    _LogDataFmtInfo(u"%s", FormatWindow(window).c_str());
}

// A null pWindow sends SET WINDOW with no parameter data at all. Otherwise the method fills in the
// header itself, so the caller need not set the block length or the reserved bytes.
bool CEngineInterface::SetWindow(WindowData* pWindow) {
    TraceEntered(u"SetWindow");
    if (pWindow == nullptr) {
        return TraceExit(u"SetWindow", SendCommand10(opcode::kSetWindow, 0x00, 0x00, 0x00, 0, nullptr, 0,
                                                     SCSI_DIRECTION_NONE));
    }
    // Has to come before the swap below. The header appears as the caller left it, since its
    // length is filled in afterwards.
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        LogWindowDescriptor(*pWindow);
    }
    // The flag comes from the capability record that ReadSupportInfo stored. Without it the
    // shorter descriptor is announced and sent, and the tail of the structure stays behind.
    const bool bFullWindow = (engine_process_state::GetSupportInfo().bysRGB & SUPPORT_SRGB) != 0;
    pWindow->Header.wBlockLengthInBytes =
        bFullWindow ? WINDOW_DESCRIPTOR_LENGTH : WINDOW_DESCRIPTOR_LENGTH_SHORT;
    std::fill(std::begin(pWindow->Header.byReserved_0x00), std::end(pWindow->Header.byReserved_0x00),
              BYTE{0});
    // Taken before the swap, because afterwards the field no longer holds a usable number: a
    // length of 0x0040 would read as 0x4000 on this little-endian host.
    const DWORD dwLength = static_cast<DWORD>(pWindow->Header.wBlockLengthInBytes) + sizeof(WindowHeader);
    WindowToWireOrder(*pWindow);
    const bool bResult = SendCommand10(opcode::kSetWindow, 0x00, 0x00, 0x00, dwLength,
                                       reinterpret_cast<BYTE*>(pWindow), dwLength, SCSI_DIRECTION_WRITE);
    // Restores host order whether or not the command succeeded, so the caller can change the
    // window and send it again.
    WindowToWireOrder(*pWindow);
    return TraceExit(u"SetWindow", bResult);
}

// Returns true for a full transfer and also for a short one that the sense data explains; the
// caller has to use *pdwBytesRead, not the requested count. On a failure that count is 0 and both
// flags are false.
bool CEngineInterface::ReadImageData(DWORD dwBytesToRead, BYTE* pBuffer, bool bBackSide, bool* pbEndOfMedium,
                                     DWORD* pdwBytesRead, bool* pbIncorrectLength, BYTE byPage,
                                     bool bSecondWindow) {
    TraceEntered(u"ReadImageData");
    *pdwBytesRead = dwBytesToRead;
    *pbEndOfMedium = false;
    *pbIncorrectLength = false;
    KRN_LOG_INFO(*this, u"ReadImageData Params: Bytes to Read = %d, pBuff=0x%08X", dwBytesToRead,
                 LowBits(pBuffer));
    bool bResult = false;
    // 16777215 bytes still fit; one more would need a 25th bit, so the request is refused before
    // any command goes out.
    if (dwBytesToRead > kMaxReadCount) {
        *pdwBytesRead = 0;
        bResult = Refuse(u"ReadImageData failed because %u bytes do not fit one read", dwBytesToRead);
    } else {
        // Side and window are independent flags in one byte, so all four combinations can be
        // addressed.
        const BYTE byWindow = static_cast<BYTE>((bBackSide ? WINDOW_ID_BACK_FLAG : 0) |
                                                (bSecondWindow ? WINDOW_ID_SECOND_FLAG : 0));
        bResult = SendCommand10(opcode::kRead10, read_type::kImage, byPage, byWindow, dwBytesToRead, pBuffer,
                                dwBytesToRead, SCSI_DIRECTION_READ, true);
    }
    // A refused request is kept out here: no command was sent for it, so m_LastSense would
    // describe some earlier one.
    if (!bResult && dwBytesToRead <= kMaxReadCount) {
        *pdwBytesRead = 0;
        const BYTE bySenseByte = m_LastSense.SenseKey;
        const DWORD dwResidue = GetSenseInfo(m_LastSense);
        // Without either flag the failure is a real one and stands, with 0 bytes reported.
        if ((bySenseByte & (SENSE_FLAG_ILI | SENSE_FLAG_EOM)) != 0) {
            // The information bytes give the part not delivered. Asking for 65536 bytes with a
            // residue of 1536 yields 64000; a residue of 65536 yields 0 bytes and still succeeds.
            // The test keeps the unsigned subtraction from wrapping to a huge count.
            if (dwResidue <= dwBytesToRead) {
                // A short transfer: the end of the side, or less data than asked for.
                *pdwBytesRead = dwBytesToRead - dwResidue;
                *pbEndOfMedium = (bySenseByte & SENSE_FLAG_EOM) != 0;
                *pbIncorrectLength = (bySenseByte & SENSE_FLAG_ILI) != 0;
                bResult = true;
            } else {
                // bResult stays false here and the byte count stays 0.
                FailShortTransfer(u"ReadImageData failed because the residue %u exceeds the bytes asked for",
                                  dwResidue);
            }
        }
    }
    KRN_LOG_INFO(*this, u"ReadImageData Params: Bytes Read = %d", *pdwBytesRead);
    return TraceExit(u"ReadImageData", bResult);
}

// pTable must hold 256 one-byte entries, because that many are copied without a length to check
// against.
bool CEngineInterface::SendGammaCorrData(const BYTE* pTable, BYTE byQualifier, bool bBackSide) {
    TraceEntered(u"SendGammaCorrData");
    // 266 bytes in all: ten leading bytes that stay zero, then the table.
    BYTE block[kGammaOffset + kGammaEntries] = {};
    std::memcpy(block + kGammaOffset, pTable, kGammaEntries);
    KRN_LOG_INFO(*this, u"SendGammaCorrData Params: ");
    // The side selects the data type code, while byQualifier travels unchanged in the CDB.
    const bool bResult =
        SendCommand10(opcode::kSend, bBackSide ? send_type::kGammaBack : send_type::kGammaFront, 0x00,
                      byQualifier, sizeof(block), block, sizeof(block), SCSI_DIRECTION_WRITE);
    return TraceExit(u"SendGammaCorrData", bResult);
}

bool CEngineInterface::ObjectPositionLoad() {
    TraceEntered(u"ObjectPositionLoad");
    // The second byte is the position function: 1 loads a sheet, and 0 in ObjectPositionUnLoad
    // unloads it. Nothing else differs between the two commands.
    const BYTE cdb[10] = {opcode::kObjectPosition, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    return TraceExit(u"ObjectPositionLoad",
                     DoSCSICommand(cdb, sizeof(cdb), nullptr, 0, SCSI_DIRECTION_NONE, true));
}

bool CEngineInterface::ObjectPositionUnLoad() {
    TraceEntered(u"ObjectPositionUnLoad");
    const BYTE cdb[10] = {opcode::kObjectPosition, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    return TraceExit(u"ObjectPositionUnLoad",
                     DoSCSICommand(cdb, sizeof(cdb), nullptr, 0, SCSI_DIRECTION_NONE, true));
}

// The value is sent as given, with no range check; a WORD limits it to 65535 ms.
bool CEngineInterface::SetManualFeedTimeout(WORD wTimeout) {
    TraceEntered(u"SetManualFeedTimeout");
    KRN_LOG_INFO(*this, u"SetManualFeedTimeout Params: Timeout = %d ms", wTimeout);
    BYTE data[2] = {};
    // 5000 ms is 0x1388 and goes out as 0x13, 0x88.
    PutBigEndian16(data, wTimeout);
    const bool bResult = SendCommand10(opcode::kVendorWrite, vendor_write::kManualFeedTimeout, 0x00, 0x00,
                                       sizeof(data), data, sizeof(data), SCSI_DIRECTION_WRITE);
    return TraceExit(u"SetManualFeedTimeout", bResult);
}

// Sends the record header and only the first byTextLength bytes of the text. The caller's record
// is changed, as its reserved bytes are cleared in place.
bool CEngineInterface::SetImprinterParams(ImprinterRecord* pRecord, BYTE byTextLength, bool bFrontImprinter) {
    TraceEntered(u"SetImprinterParams");
    // Checked before anything is touched, since a longer text would make the transfer read past
    // the record.
    if (byTextLength > IMPRINTER_TEXT_LENGTH) {
        return TraceExit(
            u"SetImprinterParams",
            Refuse(u"SetImprinterParams failed because the text length %d exceeds the record", byTextLength));
    }
    // The length travels in the CDB; the device gets the reserved bytes as zero.
    std::fill(std::begin(pRecord->byReserved_0x04), std::end(pRecord->byReserved_0x04), BYTE{0});
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Byte(u"byStartPosition", pRecord->byStartPosition);
        dump.Byte(u"byOrientation", pRecord->byOrientation);
        dump.Byte(u"byCounterDigit", pRecord->byCounterDigit);
        dump.Byte(u"byFontAtr", pRecord->byFontAtr);
        dump.Bytes(u"byReserved_0x04", pRecord->byReserved_0x04, sizeof(pRecord->byReserved_0x04));
        const BYTE* pText = pRecord->byText;
        // The search is bounded by the field, so a text that fills it without a NUL is logged
        // whole. The log goes by the NUL and the transfer by byTextLength, so the two can show
        // different lengths.
        const std::size_t textLength = std::find(pText, pText + IMPRINTER_TEXT_LENGTH, BYTE{0}) - pText;
        dump.Line(std::u16string(pText, pText + textLength));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    const DWORD dwLength = IMPRINTER_HEADER_LENGTH + byTextLength;
    // The second byte selects the imprinter, front or back, and the ninth carries the number of
    // bytes that follow.
    const BYTE cdb[10] = {opcode::kImprinter,
                          bFrontImprinter ? IMPRINTER_FRONT_PRE_SCAN : IMPRINTER_BACK_POST_SCAN,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          static_cast<BYTE>(dwLength),
                          0x00};
    const bool bResult = DoSCSICommand(cdb, sizeof(cdb), reinterpret_cast<BYTE*>(pRecord), dwLength,
                                       SCSI_DIRECTION_WRITE, true);
    return TraceExit(u"SetImprinterParams", bResult);
}

// Converts pRecord in place. A second call with the same record would swap the four words back and
// send them in host order, so each call needs a fresh copy.
bool CEngineInterface::SetBarcodeParams(PatchCodeRecord* pRecord) {
    TraceEntered(u"SetBarcodeParams");
    // Left in wire order: the caller copies the record afresh from the settings for each job.
    for (std::size_t offset : kBarcodeWordOffsets) {
        SwapField(pRecord, offset, sizeof(WORD));
    }
    // The record always goes out whole, and its size has to fit the single length byte of the CDB.
    const BYTE cdb[10] = {opcode::kBarcode,        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          sizeof(PatchCodeRecord), 0x00};
    const bool bResult = DoSCSICommand(cdb, sizeof(cdb), reinterpret_cast<BYTE*>(pRecord),
                                       sizeof(PatchCodeRecord), SCSI_DIRECTION_WRITE, true);
    return TraceExit(u"SetBarcodeParams", bResult);
}
