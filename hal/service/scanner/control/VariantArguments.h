// The VARIANT arguments of the control codes: 4- and 8-byte values in a VARIANT's value area and
// one-dimensional byte arrays.
#pragma once

#include "platform/win32.h"

// Whether the VARIANT can carry a 4-byte answer: VT_I4 or VT_UI4.
bool HoldsFourByteValue(const VARIANT* pv);
void WriteFourByteValue(VARIANT* pv, DWORD dwValue);

// The bytes of a VT_ARRAY|VT_UI1 argument whose array has one dimension, element size 1 and lower
// bound 0, held accessible for the scope.
class CByteArrayArgument {
public:
    explicit CByteArrayArgument(VARIANT* pv);
    ~CByteArrayArgument();
    CByteArrayArgument(const CByteArrayArgument&) = delete;
    CByteArrayArgument& operator=(const CByteArrayArgument&) = delete;

    bool IsValid() const { return m_pArray != nullptr; }
    BYTE* Data() const { return m_pbyData; }
    ULONG Count() const { return m_ulCount; }

private:
    SAFEARRAY* m_pArray = nullptr;
    BYTE* m_pbyData = nullptr;
    ULONG m_ulCount = 0;
};
