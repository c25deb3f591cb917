// REQUEST SENSE, the command that the transport sends itself after a failed command.
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "support/log/LogLine.h"

namespace {

// Fetches the sense data of a failed command, brings its information bytes into host order and
// writes the record to the data log. The result is what other commands consult to tell a short
// transfer from a real failure. The formatter expects the converted record, so the conversion
// comes first.
std::u16string FormatSenseRecord(const SenseData& sense) {
    std::u16string strText = CLogInterface::Format(u"ErrCode = 0x%02X", sense.ErrCode);
    strText += CLogInterface::Format(u"SegmentNum = 0x%02X\n", sense.SegmentNum);
    strText += CLogInterface::Format(u"SenseKey = 0x%02X\n", sense.SenseKey);
    strText += CLogInterface::Format(u"InfoBytes = %d\n", GetSenseInfo(sense));
    strText += CLogInterface::Format(u"SenseLen = 0x%02X\n", sense.SenseLen);
    strText += u"CmdSpecificInfo: " + CLogInterface::FormatBytes(sense.CmdSpecificInfo, 4) + u"\n";
    strText += CLogInterface::Format(u"SenseCode = 0x%02X\n", sense.SenseCode);
    strText += CLogInterface::Format(u"SenseQualifier = 0x%02X\n", sense.SenseQualifier);
    strText += CLogInterface::Format(u"FRUCode = 0x%02X\n", sense.FRUCode);
    strText += u"SenseKeySpecific: " + CLogInterface::FormatBytes(sense.SenseKeySpecific, 3) + u"\n";
    return strText;
}

} // namespace

// pSense must not be null: it is converted and logged even when the command fails, so its content
// counts only after a true result.
bool CEngineInterface::RequestSense(SenseData* pSense) {
    KRN_LOG_INFO(*this, u"RequestSense Entered");
    // The fifth byte is the allocation length, the most sense bytes the device may return.
    const BYTE cdb[6] = {engine_commands::opcode::kRequestSense, 0x00, 0x00, 0x00, sizeof(SenseData), 0x00};
    const bool bResult = DoSCSICommand(cdb, sizeof(cdb), reinterpret_cast<BYTE*>(pSense), sizeof(SenseData),
                                       SCSI_DIRECTION_READ, true);
    InfoBytesToHostOrder(*pSense);
    KRN_LOG_DATA_INFO(*this, u"%s", FormatSenseRecord(*pSense).c_str());
    KRN_LOG_INFO(*this, u"RequestSense Exit. [%s]", bResult ? u"TRUE" : u"FALSE");
    return bResult;
}
