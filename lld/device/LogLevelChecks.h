// The level check that every log line of the driver makes before it formats anything: the level bit of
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
