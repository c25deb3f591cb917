// The steps after the driver's that touch a chunk's metadata on its way to the client, played in
// this process on the driver's texts as the HAL service and the scan program play them: the
// service loads each chunk's Result, appends it to the call's Operation document and copies it
// into the chunk's raster-block descriptor and on into the blocks' descriptor; at the end of a
// call (a side, here) the Operation text is written out and the client parses it, a Result a
// chunk.
#pragma once

#include <memory>
#include <string>

#include "bench/RunFigures.h"
#include "platform/win32.h"

namespace bench {

class MetadataSteps {
public:
    // Null when the raster memory manager's descriptors cannot be made.
    static std::unique_ptr<MetadataSteps> Make(std::string* error);
    ~MetadataSteps();
    MetadataSteps(const MetadataSteps&) = delete;
    MetadataSteps& operator=(const MetadataSteps&) = delete;

    // One chunk's Result text; the call's end after the chunk when bEndOfCall. The steps' real
    // and processor time are added to *seconds and *cpuSeconds. False when a step refused the
    // text.
    bool Chunk(BSTR strMeta, bool bEndOfCall, double* seconds, double* cpuSeconds);
    // The text of the first chunk's Result (empty before the first chunk).
    const std::u16string& FirstResult() const;

private:
    struct State;
    explicit MetadataSteps(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace bench
