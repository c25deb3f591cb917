// Starts a program and waits for it while the calling thread keeps dispatching its messages.
#pragma once

#include <string>

#include "platform/winapi/types.h"

// The command line is the program's file name and the arguments (a blank put in front of them
// when they lack one). iWaitSeconds: -1 waits without limit, 0 not at all. The program's exit
// code (259, STILL_ACTIVE, for one still running), else the wait's result; the start's error
// code when it cannot be started, 1 when the command line cannot be had.
int RunProcessAndWait(const std::u16string& strExecutable, const std::u16string& strCurrentFolder,
                      const std::u16string& strArguments, DWORD dwCreationFlags, int iWaitSeconds);
