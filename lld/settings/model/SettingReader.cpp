// Reading the current-settings text below a node, and the device facts the conversion consults.
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/conversion/WindowConversion.h"
#include "lld/settings/model/SettingQuery.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

// The leading "//" finds the setting at any depth below the reader's node; the name goes in
// unquoted, so it must be a valid XPath step.
std::u16string CurrentValuePath(std::u16string_view name) {
    std::u16string strSuffix(u"//");
    strSuffix.append(name).append(settings_paths::kCurrentValue);
    return strSuffix;
}

std::u16string RangeValuePath(std::u16string_view name) {
    std::u16string strSuffix(u"//");
    strSuffix.append(name).append(settings_paths::kRangeValue);
    return strSuffix;
}

} // namespace

// On failure strOut keeps its previous content.
bool CSettingReader::Text(std::u16string_view suffix, std::u16string& strOut) {
    // The filter goes on after the join, so it restricts the last step of the whole path: node
    // "/a" and suffix "//b" give "/a//b[not(ancestor::...)]".
    const std::u16string strPath = OutsideStreamRequestOptions(m_strPath + std::u16string(suffix));
    CComBSTR bstrValue;
    if (!m_Store.GetTextAt(strPath.c_str(), bstrValue)) {
        return false;
    }
    strOut.assign(BstrView(bstrValue));
    return true;
}

// Only whether Text succeeds counts, not what it read.
bool CSettingReader::Has(std::u16string_view suffix) {
    std::u16string strIgnored;
    return Text(suffix, strIgnored);
}

// A caller cannot tell a stored number equal to iDefault from the fallback.
int CSettingReader::Int(std::u16string_view suffix, int iDefault) {
    const std::u16string strPath = OutsideStreamRequestOptions(m_strPath + std::u16string(suffix));
    return m_Store.GetIntAt(strPath.c_str(), iDefault);
}

bool CSettingReader::Current(std::u16string_view name, std::u16string& strOut) {
    return Text(CurrentValuePath(name), strOut);
}

// Exact, case-sensitive comparison; a setting that cannot be read matches nothing, not even an
// empty value.
bool CSettingReader::CurrentIs(std::u16string_view name, std::u16string_view value) {
    std::u16string strValue;
    return Current(name, strValue) && strValue == value;
}

int CSettingReader::CurrentInt(std::u16string_view name, int iDefault) {
    return Int(CurrentValuePath(name), iDefault);
}

bool CSettingReader::HasRange(std::u16string_view name) {
    return Has(RangeValuePath(name));
}

int CSettingReader::RangeInt(std::u16string_view name, int iDefault) {
    return Int(RangeValuePath(name), iDefault);
}

bool CurrentNodePath(CScannerSettings_Eng& engine, SettingsStore& store, std::u16string& strPath) {
    CComBSTR bstrPath;
    // Attach takes over the returned string without copying it, so bstrPath frees it on every
    // return; strPath therefore needs its own copy.
    bstrPath.Attach(engine.GetNodeXPath(&store));
    if (bstrPath.m_str == nullptr) {
        engine.LogConversionError(u"ConvertXmlToSettings cannot write the path of the current node");
        return false;
    }
    strPath.assign(BstrView(bstrPath));
    return true;
}

// Tests the one bit, so other bits set in bysRGB do not matter.
bool DeviceHasSrgb() {
    return (GetDeviceValues().supportInfo.bysRGB & SUPPORT_SRGB) != 0;
}
