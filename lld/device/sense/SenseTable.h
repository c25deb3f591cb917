// The interpretation table: which sense key, ASC and ASCQ mean which driver result, and the short
// upper-case text of each.
#pragma once

#include "lld/device/sense/LLDError.h"
#include "platform/winapi/types.h"

struct SenseCondition {
    BYTE byKey;
    BYTE byAsc;
    BYTE byAscq;
    const WCHAR* pszText;
    LLDError code;
};

// The condition of the triple, or null when the table has none. The key is the low four bits only.
const SenseCondition* FindSenseCondition(BYTE byKey, BYTE byAsc, BYTE byAscq);

// The triple that the transport writes when a failed command left no sense of its own: it reads as
// "Cannot connect to the scanner.".
constexpr BYTE SENSE_KEY_NO_CONNECTION = 0x0F;
constexpr BYTE SENSE_ASC_NO_CONNECTION = 0xFF;
constexpr BYTE SENSE_ASCQ_NO_CONNECTION = 0xFF;

// The triple that a command refused before it reached the device leaves: PARAMETER LIST LENGTH
// ERROR, which reads as "Bad Parameter".
constexpr BYTE SENSE_KEY_REFUSED = 0x05;
constexpr BYTE SENSE_ASC_REFUSED = 0x1A;
constexpr BYTE SENSE_ASCQ_REFUSED = 0x00;
