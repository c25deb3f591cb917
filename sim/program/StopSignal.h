// What ends the simulator: SIGTERM, SIGINT, or its standard input closing (the parent that started
// it with a pipe has gone or let go). Standard input that is no pipe, socket or terminal (a file,
// /dev/null as a background job gets it) is not watched, since it reads as closed from the start.
#pragma once

#include <functional>
#include <string>

#include "platform/core/unique_fd.h"

namespace scannersim {

class StopSignal {
public:
    // Blocks the two signals in the calling thread, and so in every thread it starts later: call it
    // before anything starts a thread.
    StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool IsValid() const { return m_signals.Get() >= 0; }
    // Waits until one of them comes. Lines written to the standard input meanwhile go to answer,
    // and what it answers goes out on the standard output as a line; without it they are dropped.
    using LineHandler = std::function<std::string(const std::string&)>;
    void Wait(const LineHandler& answer = {});

private:
    platform::UniqueFd m_signals;
    bool m_bWatchInput = false;
};

} // namespace scannersim
