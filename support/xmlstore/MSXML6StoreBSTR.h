// The XML store whose values are BSTRs in CComBSTR: the store of the low-level driver, whose
// answers leave the library as BSTRs.
#pragma once

#include "platform/atl/ccombstr.h"
#include "platform/winapi/types.h"
#include "support/xmlstore/MSXML6StoreBase.h"
#include "support/xmlstore/MSXML6StoreTmpl.h"

class MSXML6StoreBSTR : public MSXML6StoreTmpl<CComBSTR, WCHAR>, public MSXML6StoreBase {
public:
    MSXML6StoreBSTR();
    ~MSXML6StoreBSTR() override = default;

    // A new BSTR of 32 characters when the buffer is null.
    void IntToText(WCHAR** ppszBuffer, int iValue) override;
    // A holder without text leaves the value without string; the value's own string is kept.
    void AssignText(CComBSTR& value, const _bstr_t& text, bool bFlag) override;
    _bstr_t& ValueToBSTR(_bstr_t& out, const CComBSTR& value) override;
    _bstr_t& TextToBSTR(_bstr_t& out, const WCHAR* pszText, bool bFlag) override;
    void FreeIntText(WCHAR** ppszBuffer) override;
    // Null for a value without string.
    const WCHAR* ValueText(const CComBSTR& value, bool& bMustFree) override;
};
