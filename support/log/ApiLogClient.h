// The log block of the driver's exported functions: one static instance, not a member of a class.
#pragma once

#include "support/log/LogClient.h"

// Differs from CLogClient in one point: reading the data level also sets up, as reading the
// feature level does, because an export may trace before anything else has logged.
class CApiLogClient final : public CLogClient {
public:
    explicit CApiLogClient(const WCHAR* pszFeatureName) : CLogClient(pszFeatureName) {}
    ~CApiLogClient() = default;

    ULONG _getDataFlag() override;
};

// The instance that serves the exported functions, under the feature "QL8872 LLD API".
CApiLogClient& GetApiLogClient();
