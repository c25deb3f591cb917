// Ctrl-C (SIGINT) and SIGTERM end the job rather than the process: the handler only notes the
// signal, and the read loop, which looks between chunks, ends the job cleanly (the driver told to
// stop, the sides written kept, what the program started stopped). A second such signal ends the
// program at once, as an impatient user means it.
#pragma once

namespace krnscan {

// Installs the handlers; before any thread or child is started.
void CatchStopSignals();

// 0 while no stop signal has come, else the first one's number.
int StopSignalReceived();

// "SIGINT" or "SIGTERM".
const char* StopSignalName(int signal);

} // namespace krnscan
