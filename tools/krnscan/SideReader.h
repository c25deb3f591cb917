// The read loop of a job: chunk after chunk from the driver's Read until the job ends, each side
// put together from its chunks by their metadata and handed on when the chunk that ends it
// arrives. A side ends with boundary 2 (the other side of the sheet follows), 3 (the sheet ends)
// or 6 (the job ends; with code 0 the feeder ran empty after the sheet).
#pragma once

#include <functional>
#include <string>

#include "tools/krnscan/ScannerDriver.h"
#include "tools/krnscan/SideAssembler.h"

namespace krnscan {

// The largest chunk the driver hands out, and the buffer every Read gets.
constexpr SIZE_T kChunkLimit = 262144;

// One Read of the driver into the buffer.
using ChunkReader = std::function<DriverAnswer(BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk)>;
// Takes a complete side; false, with a one-line reason, stops the job.
using SideHandler = std::function<bool(ScannedSide&& side, std::string* error)>;
// True once the job is to end early; asked before every Read.
using StopCheck = std::function<bool()>;

// True when the job ran to its end. Otherwise false with either the failed Read's answer in
// *failedRead (its code not 0) or a one-line reason in *error (a side that does not fit
// together, a handler's refusal, a driver that delivers nothing), or false with neither when
// stopRequested said so; the sides in progress are then dropped.
// The sides' buffers come from the pool when one is given.
bool ReadSides(const ChunkReader& read, const SideHandler& handle, DriverAnswer* failedRead,
               std::string* error, const StopCheck& stopRequested = nullptr, SideBufferPool* pool = nullptr);

} // namespace krnscan
