// A session result: 0 for success, a bare TWAIN return code passed through (TWRC_CANCEL,
// TWRC_XFERDONE, ...), or a failure as (condition code << 16) | return code.
#pragma once

#include <cstdint>

#include "interfaces/Twain.h"

constexpr uint32_t TWAINFailure(TW_UINT16 conditionCode, TW_UINT16 returnCode = TWRC_FAILURE) {
    return (static_cast<uint32_t>(conditionCode) << 16) | returnCode;
}

// The session's own failures.
inline constexpr uint32_t kSessionBummer = TWAINFailure(TWCC_BUMMER);                 // 0x10001
inline constexpr uint32_t kSessionLowMemory = TWAINFailure(TWCC_LOWMEMORY);           // 0x20001
inline constexpr uint32_t kSessionBadValue = TWAINFailure(TWCC_BADVALUE);             // 0xA0001
inline constexpr uint32_t kSessionSeqError = TWAINFailure(TWCC_SEQERROR);             // 0xB0001
inline constexpr uint32_t kSessionCapUnsupported = TWAINFailure(TWCC_CAPUNSUPPORTED); // 0xD0001

constexpr TW_UINT16 ReturnCodeOf(uint32_t result) {
    return static_cast<TW_UINT16>(result & 0xFFFF);
}
constexpr TW_UINT16 ConditionCodeOf(uint32_t result) {
    return static_cast<TW_UINT16>(result >> 16);
}
