// The state that both halves of an XML store share: the store's log block, its document and its
// position in it. A virtual base, so a concrete store holds exactly one.
//
// The log block is this one CLogClient. Each class of the store takes it over under its own
// feature name as it is constructed, so in a finished store every line, also those of the two
// halves, goes out under the concrete class's name ("MSXML6StoreSTL", "MSXML6StoreBSTR").
#pragma once

#include <string>
#include <string_view>

#include "platform/comsupp/bstr_t.h"
#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_node.h"
#include "platform/msxml6/xml_node_list.h"
#include "platform/msxml6/xml_parse_error.h"
#include "platform/msxml6/xml_schema_cache.h"
#include "platform/oleaut32/bstr.h"
#include "platform/winapi/errors.h"
#include "support/log/LogClient.h"
#include "support/xmlstore/XmlStoreRoot.h"

class MSXML6Root : public CLogClient, public virtual XmlStoreRoot {
public:
    MSXML6Root();

    // Selection by XPath; the first match becomes the current and context node. ".." is GoParent.
    bool SelectNodes(std::u16string_view path);
    // The text of the current node's attribute of that name.
    bool GetAttributeText(std::u16string_view name, _bstr_t& text);

protected:
    // Where the store's DOM objects come from. The DOM is our own library and needs no COM, but
    // creation keeps its failure path: a store whose document cannot be made stays empty.
    virtual HRESULT CreateDocument(platform::xml::XmlDocument& document);
    virtual HRESULT CreateSchemaCache(platform::xml::XmlSchemaCache& cache);

    // The current and the context node both become node.
    void MoveTo(const platform::xml::XmlNode& node);

    // "Parse error in line %d: %s\n", written straight to the log object under the store's
    // feature with a time stamp the caller took before it read the error.
    void LogParseError(const std::u16string& strTimeStamp, const platform::xml::XmlParseError& error);

    platform::xml::XmlDocument m_Document;
    platform::xml::XmlNode m_CurrentNode;
    platform::xml::XmlNode m_ContextNode;
    platform::xml::XmlNodeList m_Selection;
    HRESULT m_hrLast = S_OK;
    platform::xml::XmlSchemaCache m_SchemaCache;
};

// The text of a BSTR as the DOM takes it; a null BSTR is the empty text.
std::u16string_view BstrView(BSTR bstr);
