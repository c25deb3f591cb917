// The XML store whose values are standard wide strings: the store of the HAL service, the in-process
// HAL and the configuration panel.
#pragma once

#include <string>

#include "platform/winapi/types.h"
#include "support/xmlstore/MSXML6StoreBase.h"
#include "support/xmlstore/MSXML6StoreTmpl.h"

class MSXML6StoreSTL : public MSXML6StoreTmpl<std::u16string, WCHAR>, public MSXML6StoreBase {
public:
    MSXML6StoreSTL();
    ~MSXML6StoreSTL() override = default;

    // A new array of 32 characters when the buffer is null.
    void IntToText(WCHAR** ppszBuffer, int iValue) override;
    // A holder without text gives an empty string.
    void AssignText(std::u16string& value, const _bstr_t& text, bool bFlag) override;
    _bstr_t& ValueToBSTR(_bstr_t& out, const std::u16string& value) override;
    _bstr_t& TextToBSTR(_bstr_t& out, const WCHAR* pszText, bool bFlag) override;
    void FreeIntText(WCHAR** ppszBuffer) override;
    const WCHAR* ValueText(const std::u16string& value, bool& bMustFree) override;
};
