// What this machine itself charges for two things the read path does for every chunk, measured
// beside the ways so that a pair's goal can be judged against them: loading one chunk's Result
// text into the XML store (libxml2's parse, as the service and the scan program each load their
// metadata), and one round trip between two processes over a socket (a command over the USB link
// to another process is three: its block, its data, its status). A goal that leaves less time
// than its floors take cannot be met by the stack's own code.
#pragma once

#include <string>

namespace bench {

struct MachineFloors {
    // The fastest of a few batches, per load or round trip; negative: not measured.
    double resultLoadMicros = -1;
    double roundTripMicros = -1;
};

// resultText: one chunk's Result as the driver hands it out; empty: the load is not measured.
MachineFloors MeasureMachineFloors(const std::u16string& resultText);

} // namespace bench
