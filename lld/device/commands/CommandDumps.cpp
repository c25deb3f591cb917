// The command dumps of the data log: each command before it is sent, and a read's data after.
#include "lld/device/commands/EngineInterface.h"
#include "platform/win32.h"

namespace {

// FormatBytes shows ten bytes at most; it only needs to know whether there are more.
LONG ShownCount(DWORD dwLength) {
    return static_cast<LONG>(std::min<DWORD>(dwLength, 0x7FFFFFFF));
}

} // namespace

void CEngineInterface::DumpBefore(const BYTE* pCDB, DWORD dwCDBLength, const BYTE* pBuffer,
                                  DWORD dwDataLength, DWORD dwDirection) {
    std::u16string strText = u"Before Sending Command:\n";
    if (dwDirection == SCSI_DIRECTION_READ) {
        strText += u"(Read Data)\n";
    } else if (dwDirection == SCSI_DIRECTION_WRITE) {
        strText += u"(Write Data)\n";
    } else {
        strText += u"(No Data)\n";
    }
    strText += CLogInterface::Format(u"Cmd [%d]: ", dwCDBLength);
    strText += CLogInterface::FormatBytes(pCDB, ShownCount(dwCDBLength)) + u"\n";
    if (dwDirection == SCSI_DIRECTION_WRITE && pBuffer != nullptr) {
        strText += CLogInterface::Format(u"Data [%d]:", dwDataLength);
        strText += CLogInterface::FormatBytes(pBuffer, ShownCount(dwDataLength)) + u"\n";
    }
    WriteDump(strText);
}

void CEngineInterface::DumpAfter(const BYTE* pCDB, DWORD dwCDBLength, const BYTE* pBuffer,
                                 DWORD dwDataLength) {
    std::u16string strText = u"After Sending Command:\n(Read Data)\n";
    strText += CLogInterface::Format(u"Cmd [%d]: ", dwCDBLength);
    strText += CLogInterface::FormatBytes(pCDB, ShownCount(dwCDBLength)) + u"\n";
    strText += CLogInterface::Format(u"Data [%d]: ", dwDataLength);
    strText += CLogInterface::FormatBytes(pBuffer, ShownCount(dwDataLength));
    WriteDump(strText);
}

// Straight to the log object, without printf formatting of the text.
void CEngineInterface::WriteDump(const std::u16string& strText) {
    if (strText.empty() || GetLogObject() == nullptr) {
        return;
    }
    WriteEntry(LogEntryInfo, GetDataFeatureName(), CLogInterface::GetTimeStamp().c_str(), strText.c_str());
}
