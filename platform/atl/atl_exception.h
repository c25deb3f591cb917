// The exception that the class library's wrappers throw, e.g. for memory that cannot be had.
#pragma once

#include "platform/winapi/errors.h"

class CAtlException {
public:
    explicit CAtlException(HRESULT hr = E_FAIL) : m_hr(hr) {}
    operator HRESULT() const { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) {
    throw CAtlException(hr);
}
