// The control codes that become one call of the driver's Control on the scanner object's
// connection: what each checks, passes and answers.
#pragma once

#include "platform/winapi/types.h"

// What a code takes from pvBufIn for the driver, after checking its type (E_FAIL otherwise).
enum class HALInput {
    None,
    Dword,     // VT_UI4, its 4-byte value
    Qword,     // VT_I8, its 8-byte value
    ByteArray, // VT_ARRAY|VT_UI1, its bytes and their count
};

// How a success of the code is logged.
enum class HALSuccessLine {
    Text,     // "<name>: \"<answer text>\""
    Value,    // "<name>: \"<4-byte value>\""
    NameOnly, // "<name>"
};

struct HALControlCodeRow {
    BYTE byCode = 0;
    const WCHAR* pszName = nullptr;
    DWORD dwLLDCode = 0;
    bool bPassesText = false; // strXMLIn goes to the driver
    HALInput eInput = HALInput::None;
    bool bAnswersText = false;   // strXMLOut receives the driver's output text
    bool bAnswersValue = false;  // a 4-byte answer into pvBufOut's value (VT_I4 or VT_UI4, else E_INVALIDARG)
    bool bWithoutHandle = false; // sent with handle 0: no connection needed
    bool bNeedsOpen = false;     // refused with E_FAIL and value 0 while no connection is open
    bool bBusyWhenInUse = false; // a refusal with 0x8008 answers 170, not 12
    bool bResultOnFailure = false; // a failure hands strXMLOut a copy of the Result text
    bool bFailureLine = true;      // a failure writes "<name> Failed: ..." (all codes but one do)
    HALSuccessLine eSuccessLine = HALSuccessLine::Text;
};

// The row of a code byte; null for codes the service serves itself or not at all.
const HALControlCodeRow* FindDriverCodeRow(BYTE byCode);
