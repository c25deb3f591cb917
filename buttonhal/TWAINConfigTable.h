// The rows of a scan job's configuration: each sets one capability or runs one step of its own,
// for the jobs it is meant for, in the order the data source has to see them; a row says how a
// refusal is taken. CTWAINwrap::Config (TWAINConfig.cpp) runs them.
#pragma once

#include <cstdint>
#include <span>

#include "buttonhal/ScanCustomText.h"
#include "buttonhal/TWAINValue.h"
#include "interfaces/HardwareInterfaceRecords.h"
#include "interfaces/Twain.h"

class CTWAINSession;
class CTWAINwrap;

// What the rows work from: the record with its custom text, what follows from them, and what the
// rows before read of the data source.
struct ConfigJob {
    CTWAINwrap& wrap;
    CTWAINSession& session;
    _PLSCANINFO& info;
    ScanCustomText text{};
    TW_UINT16 pixelType = TWPT_BW;
    bool bVRS = false;
    bool bAutoColor = false;
    // The brightness and contrast sent after image processing: neutral under VRS gamma.
    int32_t nIntensity = 0;
    int32_t nContrast = 0;
    TW_UINT16 dropOut = 0;

    // Read on the way.
    bool bDynamicThreshold = false;
    bool bReduced = false; // the data source took the bit-depth reduction
    CTWAINValue currentBrightness{};
    CTWAINValue currentContrast{};
    CTWAINValue physicalHeight{};
};

// How a row's failure is taken.
enum class ConfigRefusal : uint8_t {
    PassesOver, // only a data source that threw (0x10001) ends the configuration, as a failure
    Stops,      // any failure ends it, with the status it maps to
};

// Each row names what differs from these defaults.
struct ConfigRow {
    // The jobs the row is for; null: every job.
    bool (*pWhen)(const ConfigJob&) = nullptr;
    // A one-value capability with its value (pValue's, or nValue where pValue is null) ...
    TW_UINT16 cap = 0;
    TW_UINT16 itemType = 0;
    int64_t nValue = 0;
    int64_t (*pValue)(const ConfigJob&) = nullptr;
    // ... or a step of its own, which answers a session result.
    uint32_t (*pStep)(ConfigJob&) = nullptr;
    ConfigRefusal eRefusal = ConfigRefusal::PassesOver;
};

// Every row, in the order they are sent.
std::span<const ConfigRow> TWAINConfigRows();

// The row's session result for the job: its step's, or its capability set as one value.
uint32_t RunConfigRow(const ConfigRow& row, ConfigJob& job);
