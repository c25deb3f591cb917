// The power-saving and power-off timers. The driver core counts the off time in minutes; with a
// power-off timer the device codes 30 to 59 one higher, and its own value 30 means "not set".
#include <cstring>

#include "lld/device/access/RegionCheck.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/EngineProcessState.h"
#include "lld/device/records/ByteOrder.h"

using namespace engine_commands;
using engine_process_state::PowerOffSupport;

namespace {

// Reads and writes the sleep time and the off time as two big-endian words of one vendor record,
// and hides the device's coding of the off time from callers. Both directions first settle the
// record length, which for group B depends on a probe whose answer is kept in the process state
// and reused. A read that finds the off time unset picks a default by region or firmware revision
// and writes it back through the setter, so a getter call can also change the device.
constexpr WORD kSleepTimeOnlyLength = 2;

constexpr WORD kShiftedOffFirst = 30; // 30 to 59 are coded one higher
constexpr WORD kShiftedOffLast = 59;
constexpr WORD kUnsetOffTime = 30;
constexpr WORD kNorthAmericaOffTime = 0;
constexpr WORD kLongRangeOffTime = 240;

constexpr char kGroupAReferenceRevision[] = "1.02";
constexpr char kGroupBReferenceRevision[] = "1.10";
constexpr std::size_t kRevisionLength = 4;

} // namespace

// Group A gets the full record without a probe, while for group B this call may itself send the
// probe command. With the two-byte length the off time is neither read nor written.
WORD CEngineInterface::SleepTimesLength() {
    if (IsGroupA() || (IsGroupB() && GetPowerOffSupport())) {
        return sizeof(SleepTimes);
    }
    return kSleepTimeOnlyLength;
}

bool CEngineInterface::GetSleepTime(WORD* pwSleepTime, WORD* pwOffTime) {
    TraceEntered(u"GetSleepTime");
    *pwSleepTime = 0;
    *pwOffTime = 0;
    const WORD wLength = SleepTimesLength();
    BYTE record[sizeof(SleepTimes)] = {};
    // The record starts zeroed, so a two-byte read leaves its second word, and with it the off
    // time, at 0.
    const bool bResult = SendCommand10(opcode::kVendorRead, vendor_read::kSleepTime, 0x00, 0x00, wLength,
                                       record, wLength, SCSI_DIRECTION_READ);
    if (bResult) {
        *pwSleepTime = GetBigEndian16(record);
        *pwOffTime = GetBigEndian16(record + sizeof(WORD));
    }
    if (GetPowerOffSupport()) {
        if (*pwOffTime == kUnsetOffTime) {
            WORD wOffTime = kUnsetOffTime;
            // The region wins over the firmware revision. If neither applies, the caller gets 30
            // and nothing is written.
            if (IsNorthAmericaRegion()) {
                wOffTime = kNorthAmericaOffTime;
            } else if (IsPowerOffFirmware()) {
                wOffTime = kLongRangeOffTime;
            }
            if (wOffTime != kUnsetOffTime) {
                *pwOffTime = wOffTime;
                // The device takes the default at once; a failure here is not the caller's.
                SetSleepTime(*pwSleepTime, wOffTime);
            }
        } else if (*pwOffTime > kShiftedOffFirst && *pwOffTime <= kShiftedOffLast) {
            // Undoes the shift made by SetSleepTime: a device value of 31 becomes 30 minutes, 45
            // becomes 44.
            --*pwOffTime;
        }
    }
    return TraceExit(u"GetSleepTime", bResult);
}

bool CEngineInterface::SetSleepTime(WORD wSleepTime, WORD wOffTime) {
    TraceEntered(u"SetSleepTime");
    const WORD wLength = SleepTimesLength();
    // 30 minutes goes out as 31, because a plain 30 would read back as unset. The defaults 0 and
    // 240 lie outside the range and pass unchanged.
    if (GetPowerOffSupport() && wOffTime >= kShiftedOffFirst && wOffTime <= kShiftedOffLast) {
        ++wOffTime;
    }
    BYTE record[sizeof(SleepTimes)] = {};
    PutBigEndian16(record, wSleepTime);
    PutBigEndian16(record + sizeof(WORD), wOffTime);
    const bool bResult = SendCommand10(opcode::kVendorWrite, vendor_write::kSleepTime, 0x00, 0x00, wLength,
                                       record, wLength, SCSI_DIRECTION_WRITE);
    return TraceExit(u"SetSleepTime", bResult);
}

bool CEngineInterface::GetPowerOffSupport() {
    TraceEntered(u"GetPowerOffSupport");
    PowerOffSupport support = engine_process_state::GetPowerOffSupport();
    if (support != PowerOffSupport::NotProbed) {
        return support == PowerOffSupport::Supported;
    }
    // The probe: a device without the timer refuses the four-byte read.
    BYTE record[sizeof(SleepTimes)] = {};
    const bool bProbe = SendCommand10(opcode::kVendorRead, vendor_read::kSleepTime, 0x00, 0x00,
                                      sizeof(record), record, sizeof(record), SCSI_DIRECTION_READ);
    // A probe that fails for whatever reason is stored as NotSupported, and later calls return
    // that without asking the device again.
    support = bProbe ? PowerOffSupport::Supported : PowerOffSupport::NotSupported;
    engine_process_state::SetPowerOffSupport(support);
    return TraceExit(u"GetPowerOffSupport", support == PowerOffSupport::Supported);
}

bool CEngineInterface::IsPowerOffFirmware() {
    const char* pszReference = nullptr;
    if (IsGroupA()) {
        pszReference = kGroupAReferenceRevision;
    } else if (IsGroupB()) {
        pszReference = kGroupBReferenceRevision;
    } else {
        return false;
    }
    // Byte-wise over four characters; a revision never read compares below every other.
    char revision[kRevisionLength] = {};
    std::memcpy(revision, m_strFirmwareRevision.data(),
                std::min(m_strFirmwareRevision.size(), kRevisionLength));
    // Only a later revision passes: for group A "1.02" itself gives false and "1.03" gives true.
    return std::memcmp(revision, pszReference, kRevisionLength) > 0;
}
