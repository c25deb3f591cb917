#include "testing/support/ScanSettingsChoice.h"

#include <functional>

#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace testing_support {
namespace {

// Runs the edit on every node the path selects; false when none matched or an edit failed.
bool EachNode(MSXML6StoreBSTR& store, const std::u16string& strXPath, const std::function<bool()>& edit) {
    store.GoRoot();
    if (!store.SelectNode(strXPath.c_str())) {
        return false;
    }
    do {
        if (!edit()) {
            return false;
        }
    } while (store.GoNextMatch());
    return true;
}

bool MarkSet(MSXML6StoreBSTR& store, bool bSet) {
    if (bSet) {
        return store.SetAttribute(u"IsSet", u"true");
    }
    store.RemoveAttribute(u"IsSet");
    return true;
}

bool SetCurrentValue(MSXML6StoreBSTR& store, const std::u16string& strEnum, const std::u16string& strValue) {
    EachNode(store, strEnum + u"/Enum/Value", [&] {
        store.RemoveAttribute(u"IsCurrent");
        return true;
    });
    return EachNode(store, strEnum + u"/Enum/Value[.=\"" + strValue + u"\"]",
                    [&] { return store.SetAttribute(u"IsCurrent", u"true"); });
}

std::u16string Number(int iValue) {
    const std::string strDigits = std::to_string(iValue);
    return std::u16string(strDigits.begin(), strDigits.end());
}

} // namespace

std::u16string ChooseScanSettings(const std::u16string& strSupported, const ScanSettingsChoice& choice) {
    using Sides = ScanSettingsChoice::Sides;
    MSXML6StoreBSTR store;
    if (!store.LoadXML(strSupported.c_str())) {
        return {};
    }
    const bool bFront = choice.sides != Sides::Back;
    const bool bBack = choice.sides != Sides::Front;
    const std::u16string strSource = u"//Item[@Name=\"ImageSource\"]";
    const std::u16string strStreams = strSource + u"//Item[@Name=\"Stream\"]";
    const std::u16string strChosen = strStreams + u"[@Type=\"" + choice.strStream + u"\"]";
    const bool bDone =
        EachNode(store, strSource + u"[@Type=\"Front\"]", [&] { return MarkSet(store, bFront); }) &&
        EachNode(store, strSource + u"[@Type=\"Back\"]", [&] { return MarkSet(store, bBack); }) &&
        EachNode(store, strStreams, [&] { return MarkSet(store, false); }) &&
        EachNode(store, strChosen, [&] { return MarkSet(store, true); }) &&
        SetCurrentValue(store, strChosen + u"/Resolutions", Number(choice.iResolution)) &&
        EachNode(store, strChosen + u"/Frame/Width",
                 [&] { return store.SetText(Number(choice.iWidth).c_str()); }) &&
        EachNode(store, strChosen + u"/Frame/Length",
                 [&] { return store.SetText(Number(choice.iLength).c_str()); });
    if (!bDone) {
        return {};
    }
    if (choice.strStream != u"Mono" &&
        !SetCurrentValue(store, strChosen + u"/Format/JPEGTransfer", choice.bJpeg ? u"On" : u"Off")) {
        return {};
    }
    if (choice.bSinglePage &&
        !SetCurrentValue(store, u"//Item[@Name=\"DocumentSource\"]/OperatingModes", u"Single")) {
        return {};
    }
    CComBSTR bstrXml;
    if (!store.GetDocumentXML(bstrXml)) {
        return {};
    }
    return std::u16string(bstrXml.m_str, SysStringLen(bstrXml.m_str));
}

} // namespace testing_support
