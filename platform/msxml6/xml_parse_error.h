// What a failed load, schema compilation or validation reports: the first error the parser met.
#pragma once

#include <string>

#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform::xml {

struct XmlParseError {
    HRESULT errorCode = S_OK; // S_OK when nothing failed
    LONG line = 0;            // 1-based; 0 when the error has no position
    LONG linePos = 0;         // 1-based column; 0 when unknown
    std::u16string reason;    // one line of text, without a line break at its end
};

} // namespace platform::xml
