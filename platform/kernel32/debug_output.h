// The debugger output channel. There is no debugger to attach here: lines go to standard error.
#pragma once

#include "platform/winapi/types.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);
