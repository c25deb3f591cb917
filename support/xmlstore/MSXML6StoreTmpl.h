// The text half of the XML store: loading, XPath selection, elements, attributes, texts and
// integers addressed by XPath, saving, schemas and validation. The value flavour (a concrete class)
// supplies the six operations that convert between its values, the DOM's texts and integer texts.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/comsupp/bstr_t.h"
#include "platform/winapi/types.h"
#include "support/xmlstore/MSXML6Root.h"
#include "support/xmlstore/XmlStoreTmpl.h"

template <class T, class C> class MSXML6StoreTmpl : public XmlStoreTmpl<T, C>, public virtual MSXML6Root {
    static_assert(std::is_same_v<C, WCHAR>, "the DOM takes UTF-16 text");

public:
    MSXML6StoreTmpl();

    bool LoadXML(const C* pszXml) override;
    bool GetDocumentXML(T& value) override;
    bool GetNodeXML(T& value) override;
    bool SelectNode(const C* pszXPath) override;
    bool GetContextName(T& value) override;
    bool AddElementNS(const C* pszName, const C* pszNamespaceUri) override;
    bool AddElement(const C* pszName) override;
    bool SetAttribute(const C* pszName, const C* pszValue) override;
    bool GetAttribute(const C* pszName, T& value) override;
    bool SetAttributeInt(const C* pszName, int iValue) override;
    int GetAttributeLength(const C* pszName) override;
    int GetAttributeInt(const C* pszName, int iDefault) override;
    bool RemoveAttribute(const C* pszName) override;
    bool SetText(const C* pszText) override;
    bool SetTextAt(const C* pszXPath, const C* pszText) override;
    bool SetIntAt(const C* pszXPath, int iValue) override;
    bool GetText(T& value) override;
    bool GetTextAt(const C* pszXPath, T& value) override;
    int GetTextLengthAt(const C* pszXPath) override;
    int GetIntAt(const C* pszXPath, int iDefault) override;
    bool SaveFile(const C* pszPath) override;
    bool LoadFile(const C* pszPath) override;
    bool AddSchema(const C* pszNamespaceUri, const C* pszSchemaXml) override;
    bool RemoveSchemas() override;
    bool Validate() override;

    // The value flavour. The integer text buffer starts as null, is made by the first IntToText,
    // may be reused, and is given back with FreeIntText. The flags are passed as true and ignored.
    virtual void IntToText(C** ppszBuffer, int iValue) = 0;
    virtual void AssignText(T& value, const _bstr_t& text, bool bFlag) = 0;
    virtual _bstr_t& ValueToBSTR(_bstr_t& out, const T& value) = 0;
    virtual _bstr_t& TextToBSTR(_bstr_t& out, const C* pszText, bool bFlag) = 0;
    virtual void FreeIntText(C** ppszBuffer) = 0;
    virtual const C* ValueText(const T& value, bool& bMustFree) = 0;

private:
    static std::u16string_view TextView(const C* pszText);
    // A DOM text into the caller's value.
    void AssignResult(T& value, std::u16string&& strText);
    // The leading integer of a value, read through ValueText.
    int IntOfValue(const T& value);
    // SetAttribute and SetTextAt with the value's "%d" text.
    template <class Operation> bool WithIntText(int iValue, Operation operation);
    // Whether the current node has the element interface, recorded as the DOM's answer would be.
    bool QueryCurrentElement();
};
