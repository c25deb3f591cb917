// The test that every log line of the driver makes before it formats anything: the level bit of
// the feature (or data feature), then a published log object. The calls are virtual, so a derived
// class that carries its own log block is asked under its own name.
#pragma once

#include "support/log/LogClient.h"

inline bool FeatureLogs(CLogClient& client, DWORD dwLevelBit) {
    return (client._getFeatureFlag() & dwLevelBit) != 0 && client.GetLogObject() != nullptr;
}

inline bool DataLogs(CLogClient& client, DWORD dwLevelBit) {
    return (client._getDataFlag() & dwLevelBit) != 0 && client.GetLogObject() != nullptr;
}

// A pointer or handle as the driver's "0x%X" lines show it: its low 32 bits.
inline DWORD LowBits(const volatile void* pointer) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(pointer));
}
