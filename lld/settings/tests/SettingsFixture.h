// What the settings tests share: an engine whose device-data and conversion hooks do nothing but
// count, small hand-made supported documents, and readers and editors of settings texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lld/settings/model/EngineSettings.h"
#include "support/xmlstore/MSXML6Root.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace settings_tests {

inline const std::u16string kEngineFeature = u"CScannerSettings_Eng LLD settings";

// The text of a string the engine handed over, which is freed here.
inline std::u16string TakeText(BSTR bstrOwned) {
    CComBSTR bstr;
    bstr.Attach(bstrOwned);
    return std::u16string(BstrView(bstr));
}

class CTestSettings : public CScannerSettings_Eng {
public:
    CTestSettings() { m_strModel = u"QL8872"; }

    bool ApplyNvData() override {
        ++m_iApplyCalls;
        return m_bApplyResult;
    }
    bool ConvertXmlToSettings(BSTR strSettings) override {
        ++m_iConvertCalls;
        m_strConverted = BstrView(strSettings);
        return m_bConvertResult;
    }

    bool ResetWith(const std::u16string& strDocument) { return ResetFromDocument(CComBSTR(strDocument)); }
    LLDError SetCurrentText(const std::u16string& strSettings) { return SetCurrent(CComBSTR(strSettings)); }

    std::u16string Supported() { return TakeText(GetSupported()); }
    std::u16string Current() { return TakeText(GetCurrent()); }

    int m_iApplyCalls = 0;
    int m_iConvertCalls = 0;
    bool m_bApplyResult = true;
    bool m_bConvertResult = true;
    std::u16string m_strConverted;
};

// Reads a settings text by XPath.
class CDocument {
public:
    explicit CDocument(const std::u16string& strText) { m_bLoaded = m_Store.LoadXML(strText.c_str()); }

    bool Loaded() const { return m_bLoaded; }
    int Count(const std::u16string& strXPath);
    bool Has(const std::u16string& strXPath) { return Count(strXPath) > 0; }
    // The first match's text; "<none>" without a match.
    std::u16string Text(const std::u16string& strXPath);
    // The first match's attribute; "<none>" without a match or attribute.
    std::u16string Attribute(const std::u16string& strXPath, const std::u16string& strName);

    // Editing, for the documents a client sends: each returns false without a match.
    bool SetText(const std::u16string& strXPath, const std::u16string& strText);
    bool SetAttribute(const std::u16string& strXPath, const std::u16string& strName,
                      const std::u16string& strValue);
    bool RemoveAttribute(const std::u16string& strXPath, const std::u16string& strName);
    bool Remove(const std::u16string& strXPath);
    std::u16string Xml();

    MSXML6StoreBSTR& Store() { return m_Store; }

private:
    bool Select(const std::u16string& strXPath);

    MSXML6StoreBSTR m_Store;
    bool m_bLoaded = false;
};

// The text with the attributes of every start tag in name order and texts without surrounding
// white space, so that documents that differ only there compare equal.
std::u16string CanonicalXml(const std::u16string& strXml);

// The identity tone table as the documents write it: 16 lines of 16 items.
std::u16string IdentityGamma();

// A small supported document: one ADF source with a front and a back image source, colour and
// mono streams, limits like those of resource 110, a module setting and an empty option list.
std::u16string SmallSupportedDocument();

// Two document sources, ADF and one of the given type, with both source modes offered and
// "FixedMultiSource" current.
std::u16string TwoSourceDocument(const std::u16string& strSecondType);

// Paths into the small document.
inline const std::u16string kColor1 =
    u"/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]/ImageSources/List/Item[@ID=\"Front1\"]"
    u"/Streams/List/Item[@ID=\"Color1\"]";
inline const std::u16string kMono1 =
    u"/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]/ImageSources/List/Item[@ID=\"Front1\"]"
    u"/Streams/List/Item[@ID=\"Mono1\"]";

// A test with a fake log object and the engine's feature at error, warning and information level.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::SetFeatureLevels(m_Log.Log(), kEngineFeature, 7, 0); }

    bool Logged(const std::u16string& strMessage);
    bool LoggedStart(const std::u16string& strPrefix);

    testing_support::ScopedFakeLog m_Log;
};

} // namespace settings_tests
