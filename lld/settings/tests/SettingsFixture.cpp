// The settings tests' document reader and editor by XPath, and the canonical form of a document's text.
#include "SettingsFixture.h"

#include <algorithm>
#include <regex>

#include "platform/text/format.h"

namespace settings_tests {

// Gives the tests one-call access to settings texts by XPath, builds the sample documents they
// feed to the engine, and searches the fake log. Reads and edits by path first come through here:
// the store returns to its root and moves to the first match, so a result does not depend on the
// query before it. The sample documents are put together from nested string builders, from single
// ranges up to whole scanners, and tests rely on their item counts and marks.
bool CDocument::Select(const std::u16string& strXPath) {
    m_Store.GoRoot();
    return m_Store.SelectNode(strXPath.c_str());
}

// Select already stands on the first match, so counting starts at 1 and each successful move adds
// one: three matches mean two moves and a result of 3.
int CDocument::Count(const std::u16string& strXPath) {
    if (!Select(strXPath)) {
        return 0;
    }
    int iCount = 1;
    while (m_Store.GoNextMatch()) {
        ++iCount;
    }
    return iCount;
}

std::u16string CDocument::Text(const std::u16string& strXPath) {
    CComBSTR bstr;
    if (!Select(strXPath) || !m_Store.GetText(bstr)) {
        return u"<none>";
    }
    return std::u16string(BstrView(bstr));
}

std::u16string CDocument::Attribute(const std::u16string& strXPath, const std::u16string& strName) {
    CComBSTR bstr;
    if (!Select(strXPath) || !m_Store.GetAttribute(strName.c_str(), bstr)) {
        return u"<none>";
    }
    return std::u16string(BstrView(bstr));
}

// The edit runs only after a successful selection. Without a match nothing is written, so a node
// left over from an earlier query cannot be changed by mistake.
bool CDocument::SetText(const std::u16string& strXPath, const std::u16string& strText) {
    return Select(strXPath) && m_Store.SetText(strText.c_str());
}

bool CDocument::SetAttribute(const std::u16string& strXPath, const std::u16string& strName,
                             const std::u16string& strValue) {
    return Select(strXPath) && m_Store.SetAttribute(strName.c_str(), strValue.c_str());
}

bool CDocument::RemoveAttribute(const std::u16string& strXPath, const std::u16string& strName) {
    return Select(strXPath) && m_Store.RemoveAttribute(strName.c_str());
}

bool CDocument::Remove(const std::u16string& strXPath) {
    return Select(strXPath) && m_Store.RemoveNode();
}

std::u16string CDocument::Xml() {
    CComBSTR bstr;
    m_Store.GetDocumentXML(bstr);
    return std::u16string(BstrView(bstr));
}

// Walks from one "<" to the next, adding the trimmed text before it and then the tag with sorted
// attributes. For example, <B y="2" x="1"> t </B> becomes <B x="1" y="2">t</B>.
std::u16string CanonicalXml(const std::u16string& strXml) {
    std::u16string strOut;
    std::size_t uPos = 0;
    // Matches a name, an equals sign and a value in double quotes; the value may hold spaces and
    // single quotes. The pattern is wide because the standard regex traits cover char and wchar_t
    // but not char16_t, hence the conversions below.
    const std::wregex attributePattern(LR"re(([^\s=]+)="([^"]*)")re");
    while (uPos < strXml.size()) {
        const std::size_t uOpen = strXml.find(u'<', uPos);
        // With no further tag, the rest is added as it stands and the loop ends.
        if (uOpen == std::u16string::npos || uOpen + 1 >= strXml.size()) {
            strOut.append(strXml, uPos);
            break;
        }
        const std::size_t uClose = strXml.find(u'>', uOpen);
        // Texts count without their surrounding white space, as the documents read them.
        std::u16string strText = strXml.substr(uPos, uOpen - uPos);
        // For text that is all white space the search returns npos, which min turns into the size,
        // so everything is erased.
        strText.erase(0, std::min(strText.find_first_not_of(u" \t\r\n"), strText.size()));
        // For "t " the last other character is at 0, so erasing starts at 1. For an empty text
        // npos + 1 wraps to 0, which erases nothing.
        strText.erase(std::min(strText.find_last_not_of(u" \t\r\n") + 1, strText.size()));
        strOut += strText;
        const char16_t cNext = strXml[uOpen + 1];
        // End tags, comments and processing instructions have no attributes to sort. Only the "<"
        // is written here; the rest passes through as text in the next round, which also trims
        // white space that follows it.
        if (uClose == std::u16string::npos || cNext == u'/' || cNext == u'!' || cNext == u'?') {
            uPos = uOpen + 1;
            strOut += u'<';
            continue;
        }
        const std::u16string strTag = strXml.substr(uOpen + 1, uClose - uOpen - 1);
        const std::size_t uNameEnd = std::min(strTag.find(u' '), strTag.size());
        const std::wstring strAttributes(strTag.begin() + static_cast<std::ptrdiff_t>(uNameEnd),
                                         strTag.end());
        std::vector<std::wstring> attributes;
        for (std::wsregex_iterator it(strAttributes.begin(), strAttributes.end(), attributePattern), end;
             it != end; ++it) {
            attributes.push_back(it->str());
        }
        // Sorts the whole name="value" strings. Which order results does not matter, as long as
        // two documents with the same attributes get the same one.
        std::sort(attributes.begin(), attributes.end());
        strOut += u'<';
        strOut.append(strTag, 0, uNameEnd);
        for (const std::wstring& strAttribute : attributes) {
            strOut += u' ';
            strOut.append(strAttribute.begin(), strAttribute.end());
        }
        // The attribute pattern leaves out the closing slash, so it is put back here: <C b="2"
        // a="1"/> becomes <C a="1" b="2"/>.
        if (!strTag.empty() && strTag.back() == u'/') {
            strOut += u'/';
        }
        strOut += u'>';
        uPos = uClose + 1;
    }
    return strOut;
}

std::u16string IdentityGamma() {
    std::u16string strTable;
    for (int iLine = 0; iLine < 16; ++iLine) {
        strTable += u"\n        ";
        for (int iItem = 0; iItem < 16; ++iItem) {
            if (iItem > 0) {
                strTable += u" ";
            }
            strTable += platform::FormatWide(u"0x%02X", iLine * 16 + iItem);
        }
    }
    return strTable + u"\n      ";
}

namespace {

// The value is written both as the default and as the text, so a setting starts at its default.
// The extra text lands directly behind the element name and so has to begin with a space.
std::u16string Range(const std::u16string& strName, const std::u16string& strMin,
                     const std::u16string& strMax, const std::u16string& strStep,
                     const std::u16string& strValue, const std::u16string& strExtra = u"") {
    return u"<" + strName + strExtra + u"><Range><Value Minimum=\"" + strMin + u"\" Maximum=\"" + strMax +
           u"\" Step=\"" + strStep + u"\" Default=\"" + strValue + u"\">" + strValue + u"</Value></Range></" +
           strName + u">";
}

// The marked value stands in the middle, so pruning that simply kept the first or the last value
// would give a different result.
std::u16string Resolutions() {
    return u"<Resolutions Scope=\"DocumentSource\"><Enum><Value>200</Value>"
           u"<Value IsCurrent=\"true\" IsDefault=\"true\">300</Value><Value>600</Value></Enum></Resolutions>";
}

// The frame fits the ADF limits below: it is as wide as the 8500 allowed, and its length of 11000
// is under 17000.
std::u16string Frame() {
    return u"<Frame Scope=\"DocumentSource\"><Top Default=\"0\" OverScan=\"Auto\">0</Top>"
           u"<Left Default=\"0\" OverScan=\"Auto\">0</Left><Width Default=\"8500\" "
           u"OverScan=\"Auto\">8500</Width>"
           u"<Length Default=\"11000\" OverScan=\"Auto\">11000</Length></Frame>";
}

// The digit keeps stream IDs distinct between the two sides: "1" gives Color1 and Mono1, "2" gives
// Color2 and Mono2. Only the mono stream is marked as set, so it is the one pruning keeps. Each
// call also adds one setting with a ModuleID.
std::u16string Streams(const std::u16string& strDigit) {
    return u"<Streams><List>"
           u"<Item Name=\"Stream\" ID=\"Color" +
           strDigit +
           u"\" Type=\"Color\" BitDepth=\"24\">"
           u"<KeenixStreamRequestOption><List/></KeenixStreamRequestOption>" +
           Frame() + Resolutions() + u"<ImageQuality>" + Range(u"Brightness", u"1", u"255", u"1", u"128") +
           Range(u"GammaCorrection", u"0.5", u"4.0", u"0.1", u"1.0") +
           u"<Matrix><TwelveBitMatrix>0x400 0x000 0x000 0x000 0x400 0x000 0x000 0x000 0x400</TwelveBitMatrix>"
           u"</Matrix><Gamma><EightBit><Red>" +
           IdentityGamma() + u"</Red><Green>" + IdentityGamma() + u"</Green><Blue>" + IdentityGamma() +
           u"</Blue></EightBit></Gamma>" +
           Range(u"RedTolerance", u"0", u"100", u"1", u"50",
                 u" ModuleID=\"5C1E07A2-93D4-4B7E-A0F6-2D8B4C6E9F13\"") +
           u"</ImageQuality></Item>"
           u"<Item Name=\"Stream\" ID=\"Mono" +
           strDigit +
           u"\" Type=\"Mono\" BitDepth=\"1\" IsSet=\"true\" "
           u"IsSetByDefault=\"true\"><KeenixStreamRequestOption><List/></KeenixStreamRequestOption>" +
           Frame() + Resolutions() + u"<ImageQuality>" + Range(u"Threshold", u"0", u"255", u"1", u"128") +
           u"</ImageQuality></Item>"
           u"</List></Streams>";
}

// The marks go straight into the start tag and need a leading space. Of the two sensors, the tests
// expect PatchCode to stay in the current settings and PaperPresentADF to go. Only the front image
// source is marked as set, so the back one goes as well.
std::u16string AdfSource(const std::u16string& strMarks) {
    return u"<Item Name=\"DocumentSource\" ID=\"ADF\" Type=\"ADF\" ImageProcessing=\"OEM2\"" + strMarks +
           u">"
           u"<Sensors xmlns=\"\"><List>"
           u"<Item Name=\"Sensor\" ID=\"PaperPresentADF\" Type=\"Media\" Usage=\"Poll\"/>"
           u"<Item Name=\"Sensor\" ID=\"PatchCode\" Type=\"PatchCode\" Usage=\"Setup\">"
           u"<IsEnabled><Enum><Value IsCurrent=\"true\" "
           u"IsDefault=\"true\">Off</Value><Value>On</Value></Enum>"
           u"</IsEnabled><Supported><List>"
           u"<Item Name=\"PatchCodeType\" ID=\"Patch2\" IsSet=\"true\" IsSetByDefault=\"true\">Patch2</Item>"
           u"<Item Name=\"PatchCodeType\" ID=\"Patch3\" IsSet=\"true\" IsSetByDefault=\"true\">Patch3</Item>"
           u"</List></Supported></Item>"
           u"</List></Sensors>"
           u"<Limits><Width>8500</Width><Length>17000</Length><LongLength>100000</LongLength>"
           u"<MinWidth>1900</MinWidth><MinLength>2130</MinLength></Limits>"
           u"<ImageSources><List>"
           u"<Item Name=\"ImageSource\" ID=\"Front1\" Type=\"Front\" IsSet=\"true\" "
           u"IsSetByDefault=\"true\">" +
           Streams(u"1") + u"</Item><Item Name=\"ImageSource\" ID=\"Back1\" Type=\"Back\">" + Streams(u"2") +
           u"</Item></List></ImageSources></Item>";
}

std::u16string HardwareSettings() {
    return u"<HardwareSettings>" + Range(u"SleepTimeout", u"0", u"60", u"1", u"15") +
           Range(u"OffTimeout", u"0", u"60", u"1", u"45") +
           u"<VendorName>Morvaleen</VendorName></HardwareSettings>";
}

} // namespace

// Two image sources with two streams each make four streams, and the two colour streams bring two
// module settings. The comment inside the WIA Enum is there to be kept in the supported document
// and dropped from the current one.
std::u16string SmallSupportedDocument() {
    return u"<Scanner Name=\"Test Scanner\">"
           u"<WIA><Enum><Value IsCurrent=\"true\" IsDefault=\"true\">FALSE</Value><!-- not offered yet -->"
           u"<Value>TRUE</Value></Enum></WIA>"
           u"<DocumentSourceModes xmlns=\"\"><Enum><Value IsCurrent=\"true\" "
           u"IsDefault=\"true\">SingleSource</Value>"
           u"</Enum></DocumentSourceModes>" +
           HardwareSettings() + u"<DocumentSources xmlns=\"\"><List>" +
           AdfSource(u" IsSet=\"true\" IsSetByDefault=\"true\"") + u"</List></DocumentSources></Scanner>";
}

// The given type serves as both ID and Type, so tests can find the source by either. It is
// inserted unescaped and must not hold quotes or markup.
std::u16string TwoSourceDocument(const std::u16string& strSecondType) {
    return u"<Scanner Name=\"Test Scanner\">"
           u"<DocumentSourceModes xmlns=\"\"><Enum><Value>SingleSource</Value>"
           u"<Value IsCurrent=\"true\" "
           u"IsDefault=\"true\">FixedMultiSource</Value></Enum></DocumentSourceModes>" +
           HardwareSettings() + u"<DocumentSources xmlns=\"\"><List>" +
           AdfSource(u" IsSet=\"true\" IsSetByDefault=\"true\"") + u"<Item Name=\"DocumentSource\" ID=\"" +
           strSecondType + u"\" Type=\"" + strSecondType + u"\" IsSet=\"true\">" +
           u"<Limits><Width>8500</Width><Length>14000</Length><MinWidth>1000</MinWidth><MinLength>1000</"
           u"MinLength>"
           u"</Limits></Item></List></DocumentSources></Scanner>";
}

// The whole message has to match; LoggedStart is for messages of which only the beginning is
// fixed.
bool SettingsTest::Logged(const std::u16string& strMessage) {
    for (const std::u16string& strLine : m_Log.Log().Messages()) {
        if (strLine == strMessage) {
            return true;
        }
    }
    return false;
}

bool SettingsTest::LoggedStart(const std::u16string& strPrefix) {
    for (const std::u16string& strLine : m_Log.Log().Messages()) {
        if (strLine.starts_with(strPrefix)) {
            return true;
        }
    }
    return false;
}

} // namespace settings_tests
