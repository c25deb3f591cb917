// Reading a fetched supported-settings document the way the pages' fills do: every path from the
// document root, the first match counts, numbers are the leading decimal integer of a text.
#pragma once

#include <optional>
#include <string>

#include "support/xmlstore/MSXML6StoreSTL.h"

class SettingsDocumentReader {
public:
    explicit SettingsDocumentReader(MSXML6StoreSTL& store) : m_Store(store) {}

    bool Exists(const std::u16string& strXPath);
    std::optional<std::u16string> Text(const std::u16string& strXPath);
    // The text's leading integer; iDefault when the path matches nothing.
    long long Int(const std::u16string& strXPath, long long llDefault);
    // How many Value children the path's first match has (0 when nothing matches).
    int Choices(const std::u16string& strXPath);

    // Makes the path's first match current, for the attribute readers below.
    bool Select(const std::u16string& strXPath);
    std::optional<std::u16string> Attribute(const WCHAR* pszName);
    std::optional<long long> AttributeInt(const WCHAR* pszName);
    // The current node's text as an integer.
    std::optional<long long> CurrentInt();

    MSXML6StoreSTL& Store() { return m_Store; }

private:
    MSXML6StoreSTL& m_Store;
};

// A setting's page-length limit, from the current node's `MaxLen` (scan lines at the resolution)
// or `MaxLenMils` (thousandths of an inch) attribute. A limit of 0 means none: so does a line
// limit at a resolution of 0, which has no length in inches.
struct PageLengthLimit {
    long long llLimitMils = 0;
    bool bFromLines = false;

    bool Exceeded(long long llPageLengthMils) const {
        return llLimitMils > 0 && llPageLengthMils > llLimitMils;
    }
};
PageLengthLimit ReadPageLengthLimit(SettingsDocumentReader& reader, long long llResolution);

// The leading decimal integer of a text, after blanks and a sign; 0 when it has none.
long long LeadingInteger(const std::u16string& strText);
// The leading real number of a text; 0 when it has none.
double LeadingReal(const std::u16string& strText);
