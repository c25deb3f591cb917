// SettingsDocumentReader: paths found, texts, numbers, choices and attributes read, and the page length
// limit.
#include "ui/cfgpanel/module/SettingsDocumentReader.h"

#include <cstdlib>
#include <string>

#include "ui/cfgpanel/module/SettingsStoreRoutines.h"

namespace {

// Answers questions about a settings document by moving the store's one current position. The path
// methods go to the root before they search, while Attribute, AttributeInt and CurrentInt read
// wherever the position stands. Select must therefore come directly before those readers and
// before ReadPageLengthLimit, since a Text, Int or Choices call in between moves the position
// away. Numbers pass through Narrow, which turns non-ASCII characters into '?', where the C
// parsers stop.
std::string Narrow(const std::u16string& strText) {
    std::string narrow;
    narrow.reserve(strText.size());
    for (const char16_t c : strText) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

} // namespace

// "12.7" gives 12 and an empty text 0; a number too large for the type stops at its limit.
long long LeadingInteger(const std::u16string& strText) {
    const std::string narrow = Narrow(strText);
    return std::strtoll(narrow.c_str(), nullptr, 10);
}

double LeadingReal(const std::u16string& strText) {
    const std::string narrow = Narrow(strText);
    return std::strtod(narrow.c_str(), nullptr);
}

bool SettingsDocumentReader::Exists(const std::u16string& strXPath) {
    return m_Store.GoRoot() && m_Store.SelectNode(strXPath.c_str());
}

std::optional<std::u16string> SettingsDocumentReader::Text(const std::u16string& strXPath) {
    std::u16string strText;
    if (!m_Store.GoRoot() || !m_Store.GetTextAt(strXPath.c_str(), strText)) {
        return std::nullopt;
    }
    return strText;
}

// The default stands only for a path without a match; a matched node whose text has no number
// gives 0.
long long SettingsDocumentReader::Int(const std::u16string& strXPath, long long llDefault) {
    const std::optional<std::u16string> text = Text(strXPath);
    return text ? LeadingInteger(*text) : llDefault;
}

int SettingsDocumentReader::Choices(const std::u16string& strXPath) {
    return m_Store.GoRoot() ? CountChildElements(&m_Store, strXPath, u"Value") : 0;
}

bool SettingsDocumentReader::Select(const std::u16string& strXPath) {
    return Exists(strXPath);
}

std::optional<std::u16string> SettingsDocumentReader::Attribute(const WCHAR* pszName) {
    std::u16string strValue;
    if (!m_Store.GetAttribute(pszName, strValue)) {
        return std::nullopt;
    }
    return strValue;
}

// A missing attribute stays distinct from one that reads as 0.
std::optional<long long> SettingsDocumentReader::AttributeInt(const WCHAR* pszName) {
    const std::optional<std::u16string> value = Attribute(pszName);
    return value ? std::optional<long long>(LeadingInteger(*value)) : std::nullopt;
}

std::optional<long long> SettingsDocumentReader::CurrentInt() {
    std::u16string strText;
    if (!m_Store.GetText(strText)) {
        return std::nullopt;
    }
    return LeadingInteger(strText);
}

PageLengthLimit ReadPageLengthLimit(SettingsDocumentReader& reader, long long llResolution) {
    PageLengthLimit limit;
    // A missing MaxLen becomes -1 and so takes the same way as a zero or negative one, on to
    // MaxLenMils.
    const long long llMaxLen = reader.AttributeInt(u"MaxLen").value_or(-1);
    if (llMaxLen > 0) {
        limit.bFromLines = true;
        // Multiplying first keeps the fraction of an inch: 1000 lines at 300 give 3333 mils, while
        // dividing first would give 3000.
        limit.llLimitMils = llResolution > 0 ? llMaxLen * 1000 / llResolution : 0;
        return limit;
    }
    // With both attributes missing the limit is -1, which Exceeded treats like 0, as no limit.
    limit.llLimitMils = reader.AttributeInt(u"MaxLenMils").value_or(llMaxLen);
    return limit;
}
