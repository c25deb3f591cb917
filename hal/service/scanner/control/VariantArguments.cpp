// Reading and writing 4- and 8-byte VARIANT values, and CByteArrayArgument's access to a byte array.
#include "hal/service/scanner/control/VariantArguments.h"

bool HoldsFourByteValue(const VARIANT* pv) {
    return pv->vt == VT_I4 || pv->vt == VT_UI4;
}

// Leaves vt as the client set it. Signed and unsigned values share the same bits, so 0xFFFFFFFF
// reads as -1 through VT_I4.
void WriteFourByteValue(VARIANT* pv, DWORD dwValue) {
    pv->ulVal = dwValue;
}

CByteArrayArgument::CByteArrayArgument(VARIANT* pv) {
    if (pv->vt != (VT_ARRAY | VT_UI1) || pv->parray == nullptr) {
        return;
    }
    SAFEARRAY* pArray = pv->parray;
    LONG lLower = 0;
    if (SafeArrayGetDim(pArray) != 1 || SafeArrayGetElemsize(pArray) != 1 ||
        FAILED(SafeArrayGetLBound(pArray, 1, &lLower)) || lLower != 0) {
        return;
    }
    void* pvData = nullptr;
    if (FAILED(SafeArrayAccessData(pArray, &pvData))) {
        return;
    }
    // Set only after all checks and the lock succeeded, so a refused argument stays invalid with
    // count 0 and the destructor has nothing to unlock.
    m_pArray = pArray;
    m_pbyData = static_cast<BYTE*>(pvData);
    m_ulCount = pArray->rgsabound[0].cElements;
}

CByteArrayArgument::~CByteArrayArgument() {
    if (m_pArray != nullptr) {
        SafeArrayUnaccessData(m_pArray);
    }
}
