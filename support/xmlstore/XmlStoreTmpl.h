// The text interface of an XML store, over the type of its text results (T) and the character type
// of its text arguments (C). Text arguments are zero-terminated; a null pointer counts as empty
// text. An out value is assigned only when the operation succeeds.
#pragma once

#include "support/xmlstore/XmlStoreRoot.h"

template <class T, class C> class XmlStoreTmpl : public virtual XmlStoreRoot {
public:
    virtual bool LoadXML(const C* pszXml) = 0;
    virtual bool GetDocumentXML(T& value) = 0;
    virtual bool GetNodeXML(T& value) = 0;
    virtual bool SelectNode(const C* pszXPath) = 0;
    virtual bool GetContextName(T& value) = 0;
    virtual bool AddElementNS(const C* pszName, const C* pszNamespaceUri) = 0;
    virtual bool AddElement(const C* pszName) = 0;
    virtual bool SetAttribute(const C* pszName, const C* pszValue) = 0;
    virtual bool GetAttribute(const C* pszName, T& value) = 0;
    virtual bool SetAttributeInt(const C* pszName, int iValue) = 0;
    virtual int GetAttributeLength(const C* pszName) = 0;
    virtual int GetAttributeInt(const C* pszName, int iDefault) = 0;
    virtual bool RemoveAttribute(const C* pszName) = 0;
    virtual bool SetText(const C* pszText) = 0;
    virtual bool SetTextAt(const C* pszXPath, const C* pszText) = 0;
    virtual bool SetIntAt(const C* pszXPath, int iValue) = 0;
    virtual bool GetText(T& value) = 0;
    virtual bool GetTextAt(const C* pszXPath, T& value) = 0;
    virtual int GetTextLengthAt(const C* pszXPath) = 0;
    virtual int GetIntAt(const C* pszXPath, int iDefault) = 0;
    virtual bool SaveFile(const C* pszPath) = 0;
    virtual bool LoadFile(const C* pszPath) = 0;
    virtual bool AddSchema(const C* pszNamespaceUri, const C* pszSchemaXml) = 0;
    virtual bool RemoveSchemas() = 0;
    virtual bool Validate() = 0;
};
