// READ of the support records: the capability record (93h), the patch code of a page (90h) and
// its control-sheet word (92h).
#include <algorithm>
#include <cstring>

#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/EngineProcessState.h"
#include "lld/device/commands/RecordDump.h"
#include "lld/device/records/ByteOrder.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

namespace {

// Reads three kinds of support record with the same READ command, the overload being chosen by the
// type of the output record. The capability record concerns the device as a whole; it is converted
// to host order and, after a success, stored in the process state, where SetWindow looks up the
// descriptor length to use. The other two belong to one side of one page and go only to the
// caller.
constexpr BYTE kBackSide = 0x80;

// The seven 16-bit fields from wTotalMemorySize to wStepYRes.
void SupportInfoToHostOrder(SupportInfo& supportInfo) {
    // Steps through the record two bytes at a time, so these fields have to stay adjacent 16-bit
    // words. A byte field put between them would be swapped with its neighbour.
    for (std::size_t offset = offsetof(SupportInfo, wTotalMemorySize);
         offset <= offsetof(SupportInfo, wStepYRes); offset += sizeof(WORD)) {
        SwapField(&supportInfo, offset, sizeof(WORD));
    }
}

// Expects the words already in host order, so ReadSupportInfo converts the record before logging
// it.
std::u16string FormatSupportInfo(const SupportInfo& info) {
    RecordDump dump;
    dump.Byte(u"bySupportedFeatures", info.bySupportedFeatures);
    dump.Byte(u"byReserved_0x01", info.byReserved_0x01);
    dump.Word(u"wTotalMemorySize", info.wTotalMemorySize);
    dump.Word(u"wMinXRes", info.wMinXRes);
    dump.Word(u"wMinYRes", info.wMinYRes);
    dump.Word(u"wMaxXRes", info.wMaxXRes);
    dump.Word(u"wMaxYRes", info.wMaxYRes);
    dump.Word(u"wStepXRes", info.wStepXRes);
    dump.Word(u"wStepYRes", info.wStepYRes);
    // The reserved run shows its first byte, as a byte field.
    dump.Byte(u"byReserved_0x10", info.byReserved_0x10[0]);
    dump.Byte(u"byBCode", info.byBCode);
    dump.Byte(u"byPCode", info.byPCode);
    dump.Byte(u"byDskw", info.byDskw);
    dump.Byte(u"byLamp", info.byLamp);
    dump.Byte(u"bySpeed", info.bySpeed);
    dump.Byte(u"byWarning", info.byWarning);
    dump.Byte(u"byDfAction", info.byDfAction);
    dump.Byte(u"byPOrient", info.byPOrient);
    dump.Byte(u"byPFont", info.byPFont);
    dump.Byte(u"byDisco", info.byDisco);
    dump.Byte(u"bysRGB", info.bysRGB);
    dump.Byte(u"byReserved_0x1F", info.byReserved_0x1F);
    return dump.Text();
}

} // namespace

bool CEngineInterface::ReadSupportInfo(SupportInfo* pSupportInfo) {
    TraceEntered(u"ReadSupportInfo");
    const bool bResult =
        SendCommand10(opcode::kRead10, read_type::kSupportInfo, 0x00, 0x00, sizeof(SupportInfo),
                      reinterpret_cast<BYTE*>(pSupportInfo), sizeof(SupportInfo), SCSI_DIRECTION_READ);
    // Converted before it is stored, so readers of the process state get host order.
    SupportInfoToHostOrder(*pSupportInfo);
    // After a failed read the process state keeps the record of the last success, while the
    // caller's record has been swapped regardless.
    if (bResult) {
        engine_process_state::SetSupportInfo(*pSupportInfo);
    }
    KRN_LOG_DATA_INFO(*this, u"%s", FormatSupportInfo(*pSupportInfo).c_str());
    return TraceExit(u"ReadSupportInfo", bResult);
}

// A short patch-code record counts as a success, with the missing tail set to zero.
bool CEngineInterface::ReadSupportInfo(BYTE byPage, bool bBackSide, PatchCodeInfo* pPatchCode) {
    TraceEntered(u"ReadSupportInfo");
    bool bResult = SendCommand10(opcode::kRead10, read_type::kPatchCode, byPage, bBackSide ? kBackSide : 0x00,
                                 sizeof(PatchCodeInfo), reinterpret_cast<BYTE*>(pPatchCode),
                                 sizeof(PatchCodeInfo), SCSI_DIRECTION_READ, true);
    if (!bResult && (m_LastSense.SenseKey & (SENSE_FLAG_ILI | SENSE_FLAG_EOM)) != 0) {
        // A short record: the device sent what it had, and says how much is missing.
        const DWORD dwResidue = GetSenseInfo(m_LastSense);
        // Guards the fill below: a larger residue would place its start before the record.
        if (dwResidue <= sizeof(PatchCodeInfo)) {
            BYTE* pRecord = reinterpret_cast<BYTE*>(pPatchCode);
            // With a 32-byte record and a residue of 20, bytes 0 to 11 are kept and 12 to 31
            // cleared. A residue equal to the record size clears everything and still returns
            // true.
            std::fill(pRecord + sizeof(PatchCodeInfo) - dwResidue, pRecord + sizeof(PatchCodeInfo), BYTE{0});
            bResult = true;
        } else {
            FailShortTransfer(u"ReadSupportInfo failed because the residue %u exceeds the patch code record",
                              dwResidue);
        }
    }
    return TraceExit(u"ReadSupportInfo", bResult);
}

// Unlike the patch-code read, this one treats a short transfer as a plain failure. The record is
// handed over as received, with no byte swap here.
bool CEngineInterface::ReadSupportInfo(BYTE byPage, bool bBackSide, ControlSheetInfo* pControlSheet) {
    TraceEntered(u"ReadSupportInfo");
    const bool bResult =
        SendCommand10(opcode::kRead10, read_type::kControlSheet, byPage, bBackSide ? kBackSide : 0x00,
                      sizeof(ControlSheetInfo), reinterpret_cast<BYTE*>(pControlSheet),
                      sizeof(ControlSheetInfo), SCSI_DIRECTION_READ);
    return TraceExit(u"ReadSupportInfo", bResult);
}
