// The command layer's fixed English message of each LLDError code that has one.
#pragma once

#include "lld/device/LLDError.h"
#include "platform/winapi/types.h"

// Null for a code without a message.
const WCHAR* FindErrorMessage(LLDError code);
