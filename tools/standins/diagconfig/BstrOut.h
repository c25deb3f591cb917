// Hands a text out as a new BSTR the caller frees.
#pragma once

#include <string>

#include "platform/win32.h"

inline HRESULT CopyOut(const std::u16string& text, BSTR* pbstr) {
    if (pbstr == nullptr) {
        return E_POINTER;
    }
    *pbstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *pbstr != nullptr ? S_OK : E_OUTOFMEMORY;
}
