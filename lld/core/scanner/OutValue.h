// A 32-bit output of a control code kept in a local while the operation runs and copied to the
// caller's buffer, which may be unaligned, when it ends, so that the exit trace and the caller see
// the same value whichever way the operation returns. Declare it before the operation's trace.
#pragma once

#include <cstring>

#include "platform/winapi/types.h"

class COutValue {
public:
    explicit COutValue(void* pOut) : m_pOut(pOut) {}
    ~COutValue() {
        if (m_pOut != nullptr) {
            std::memcpy(m_pOut, &m_dwValue, sizeof(m_dwValue));
        }
    }
    COutValue(const COutValue&) = delete;
    COutValue& operator=(const COutValue&) = delete;

    DWORD m_dwValue = 0;

private:
    void* m_pOut;
};

// The low 32 bits of a pointer, for the "0x%X" of the trace lines.
inline unsigned PointerBits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}
