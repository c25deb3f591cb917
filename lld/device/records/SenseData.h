// SenseData: the 18-byte fixed-format sense record that REQUEST SENSE reads, in which the device
// explains why a command failed.
#pragma once

#include <cstring>

#include "lld/device/records/ByteOrder.h"
#include "platform/winapi/types.h"

struct SenseData {
    BYTE ErrCode; // response code
    BYTE SegmentNum;
    BYTE SenseKey;     // bits 0-3 the key; SENSE_FLAG_ILI, SENSE_FLAG_EOM
    BYTE InfoBytes[4]; // big-endian on the wire; the command layer keeps it in host order
    BYTE SenseLen;     // additional sense length
    BYTE CmdSpecificInfo[4];
    BYTE SenseCode;      // ASC
    BYTE SenseQualifier; // ASCQ
    BYTE FRUCode;
    BYTE SenseKeySpecific[3];
};
static_assert(sizeof(SenseData) == 18);

constexpr BYTE SENSE_KEY_MASK = 0x0F;
constexpr BYTE SENSE_FLAG_ILI = 0x20; // incorrect length: a short transfer
constexpr BYTE SENSE_FLAG_EOM = 0x40; // end of medium

// The information field (for a short transfer the residue), as the command layer keeps it.
inline DWORD GetSenseInfo(const SenseData& sense) {
    DWORD dwValue = 0;
    std::memcpy(&dwValue, sense.InfoBytes, sizeof(dwValue));
    return dwValue;
}

inline void InfoBytesToHostOrder(SenseData& sense) {
    const DWORD dwValue = GetBigEndian32(sense.InfoBytes);
    std::memcpy(sense.InfoBytes, &dwValue, sizeof(dwValue));
}

inline void InfoBytesToWireOrder(SenseData& sense) {
    PutBigEndian32(sense.InfoBytes, GetSenseInfo(sense));
}
