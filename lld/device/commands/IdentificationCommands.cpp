// The identification commands: readiness, INQUIRY, the version record and the serial number.
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/RecordDump.h"
#include "lld/device/records/DeviceText.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

namespace {

// Asks the device who it is and whether it is ready. TestUnitReady and Inquiry build their own
// six-byte CDB and hand it to DoSCSICommand, while the version record and the serial number are
// vendor reads sent through SendCommand10. Inquiry also leaves state behind: it fills
// m_strFirmwareRevision once, and its later calls do not replace it.
constexpr std::size_t kFirmwareRevisionLength = 4;

std::u16string FormatInquiry(const InquiryData& inquiry) {
    RecordDump dump;
    dump.Byte(u"byQualifierDevType", inquiry.byQualifierDevType);
    dump.Byte(u"byRMBDevType", inquiry.byRMBDevType);
    dump.Byte(u"byVersions", inquiry.byVersions);
    dump.Byte(u"byResponseDataFormat", inquiry.byResponseDataFormat);
    dump.Byte(u"byAdditionalLength", inquiry.byAdditionalLength);
    dump.Bytes(u"byReserved_0x05", inquiry.byReserved_0x05, sizeof(inquiry.byReserved_0x05));
    dump.Byte(u"bySupportedFeatures", inquiry.bySupportedFeatures);
    dump.Text(u"byVendorID = ", inquiry.byVendorID, sizeof(inquiry.byVendorID));
    dump.Text(u"byProductID= ", inquiry.byProductID, sizeof(inquiry.byProductID));
    dump.Text(u"byProductRevLvl= ", inquiry.byProductRevLvl, sizeof(inquiry.byProductRevLvl));
    dump.Bytes(u"byVendorSpec_0x24", inquiry.byVendorSpec_0x24, sizeof(inquiry.byVendorSpec_0x24));
    dump.Byte(u"bySupportedFeatures2", inquiry.bySupportedFeatures2);
    dump.Bytes(u"byReserved_0x38", inquiry.byReserved_0x38, sizeof(inquiry.byReserved_0x38));
    return dump.Text();
}

} // namespace

// The command has no data phase, so its status is the whole answer. DoSCSICommand repeats it while
// the device answers BUSY, so a call can block for minutes before it returns.
bool CEngineInterface::TestUnitReady() {
    KRN_LOG_INFO(*this, u"TestUnitReady Entered.");
    const BYTE cdb[6] = {opcode::kTestUnitReady, 0x00, 0x00, 0x00, 0x00, 0x00};
    return TraceExit(u"TestUnitReady",
                     DoSCSICommand(cdb, sizeof(cdb), nullptr, 0, SCSI_DIRECTION_NONE, true));
}

bool CEngineInterface::Inquiry(InquiryData* pInquiry) {
    TraceEntered(u"Inquiry");
    // The allocation length is a single CDB byte, so InquiryData must stay within 255 bytes; a
    // larger record would not compile in this braced list.
    const BYTE cdb[6] = {opcode::kInquiry, 0x00, 0x00, 0x00, sizeof(InquiryData), 0x00};
    const bool bResult = DoSCSICommand(cdb, sizeof(cdb), reinterpret_cast<BYTE*>(pInquiry),
                                       sizeof(InquiryData), SCSI_DIRECTION_READ, true);
    KRN_LOG_DATA_INFO(*this, u"%s", FormatInquiry(*pInquiry).c_str());
    // Kept from the first Inquiry only; a failed one leaves what the caller's buffer held.
    if (m_strFirmwareRevision.empty()) {
        // The length is given explicitly because the field is raw bytes with no promised
        // terminator. Four characters are taken, padding included, so the string is no longer
        // empty and this branch is closed to later calls.
        m_strFirmwareRevision.assign(reinterpret_cast<const char*>(pInquiry->byProductRevLvl),
                                     kFirmwareRevisionLength);
    }
    return TraceExit(u"Inquiry", bResult);
}

bool CEngineInterface::GetVersion(VersionData* pVersion) {
    TraceEntered(u"GetVersion");
    // Group A devices send a shorter record; the buffer always has room for the longer one.
    const DWORD dwAllocation = IsGroupA() ? VERSION_DATA_LENGTH_GROUP_A : sizeof(VersionData);
    return SendCommand10(opcode::kVendorRead, vendor_read::kVersion, 0x00, 0x00, dwAllocation,
                         reinterpret_cast<BYTE*>(pVersion), sizeof(VersionData), SCSI_DIRECTION_READ);
}

bool CEngineInterface::GetSN(std::u16string* pSerialNumber) {
    TraceEntered(u"GetSN");
    // The answer lands in a local record, and the caller's string is assigned only after a
    // successful read, so on failure it keeps what it held.
    SerialNumberData record{};
    const bool bResult =
        SendCommand10(opcode::kVendorRead, vendor_read::kSerialNumber, 0x00, 0x00, sizeof(SerialNumberData),
                      reinterpret_cast<BYTE*>(&record), sizeof(SerialNumberData), SCSI_DIRECTION_READ);
    if (bResult) {
        *pSerialNumber = ReadDeviceText(record.bySerialNumber, sizeof(record.bySerialNumber));
    }
    return TraceExit(u"GetSN", bResult);
}
