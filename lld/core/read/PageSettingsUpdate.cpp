// The settings update after a page: a control sheet asks for other sides, another bit-depth
// reduction or another stream, and the supported-settings document is changed to say so before
// it becomes the current settings again.
#include <string>

#include "lld/core/scanner/EngineLLD.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace {

constexpr BYTE kRequestSides = 2;
constexpr BYTE kRequestMonoMode = 3;
constexpr BYTE kRequestStream = 5;
constexpr WORD kHalftonePattern = 2;
constexpr WORD kErrorDiffusionPattern = 4;

const WCHAR* const kMonoModes[] = {u"Threshold", u"Halftone", u"ErrorDiffusion", u"Dynamic"};

std::u16string Attribute(SettingsStore& store, const WCHAR* pszName) {
    CComBSTR bstrValue;
    if (!store.GetAttribute(pszName, bstrValue) || !bstrValue) {
        return {};
    }
    return std::u16string(bstrValue.m_str, SysStringLen(bstrValue.m_str));
}

std::u16string NodeText(SettingsStore& store) {
    CComBSTR bstrText;
    if (!store.GetText(bstrText) || !bstrText) {
        return {};
    }
    return std::u16string(bstrText.m_str, SysStringLen(bstrText.m_str));
}

// Every node the XPath selects gets the attribute from the rule; false when none matched.
template <class Rule>
bool MarkEach(SettingsStore& store, const WCHAR* pszXPath, const WCHAR* pszAttribute, Rule rule) {
    store.GoRoot();
    if (!store.SelectNode(pszXPath)) {
        return false;
    }
    do {
        store.SetAttribute(pszAttribute, rule(store) ? u"true" : u"false");
    } while (store.GoNextMatch());
    return true;
}

bool InMonoMode(const WindowDescriptor& frontMain, BYTE byMode) {
    switch (byMode) {
    case 0:
        return frontMain.byImgComposition == kCompositionBlackWhite && frontMain.byAutoThresholdMode == 0;
    case 3:
        return frontMain.byImgComposition == kCompositionBlackWhite && frontMain.byAutoThresholdMode != 0;
    case 1:
        return frontMain.byImgComposition == kCompositionHalftone &&
               frontMain.wHalfTonePattern == kHalftonePattern;
    case 2:
        return frontMain.byImgComposition == kCompositionHalftone &&
               frontMain.wHalfTonePattern == kErrorDiffusionPattern;
    default:
        return true;
    }
}

// The side that was not scanned takes the stream type that is set on the scanned one.
void MatchOtherSideStream(SettingsStore& store, const WCHAR* pszScanned, const WCHAR* pszOther) {
    store.GoRoot();
    const std::u16string strSetStream = std::u16string(u"//Item[@Name=\"ImageSource\"][@Type=\"") +
                                        pszScanned + u"\"]//Item[@Name=\"Stream\"][@IsSet=\"true\"]";
    if (!store.SelectNode(strSetStream.c_str())) {
        return;
    }
    const std::u16string strType = Attribute(store, u"Type");
    const std::u16string strOtherStreams =
        std::u16string(u"//Item[@Name=\"ImageSource\"][@Type=\"") + pszOther + u"\"]//Item[@Name=\"Stream\"]";
    MarkEach(store, strOtherStreams.c_str(), u"IsSet",
             [&](SettingsStore& node) { return Attribute(node, u"Type") == strType; });
}

} // namespace

void CKRNEngineLLD::UpdateSettingsAfterPage() {
    const WORD wRequest = PageControlSheet();
    const BYTE byType = static_cast<BYTE>(wRequest & 0xFF);
    const BYTE byArgument = static_cast<BYTE>(wRequest >> 8);
    if (wRequest == 0 ||
        (byType != kRequestSides && byType != kRequestMonoMode && byType != kRequestStream)) {
        return;
    }
    CComBSTR bstrSupported;
    bstrSupported.Attach(m_Settings.GetSupported());
    MSXML6StoreBSTR store;
    if (!bstrSupported || !store.LoadXML(bstrSupported)) {
        LogError(u"UpdateSettingsAfterPage failed because the supported settings could not be loaded");
        return;
    }
    const WindowDescriptor frontMain = *m_Settings.GetWindowDescription(false, false);
    const BYTE bySourceMode = SourceMode();
    bool bChanged = false;
    if (byType == kRequestSides && byArgument != 0 && bySourceMode != SOURCE_MODE_DUPLEX) {
        MarkEach(store, u"//Item[@Name=\"ImageSource\"][@Type]", u"IsSet",
                 [](SettingsStore&) { return true; });
        const bool bFrontScanned = bySourceMode == SOURCE_MODE_FRONT;
        MatchOtherSideStream(store, bFrontScanned ? u"Front" : u"Back", bFrontScanned ? u"Back" : u"Front");
        bChanged = true;
    } else if (byType == kRequestSides && byArgument == 0 && bySourceMode != SOURCE_MODE_FRONT) {
        m_Job.iCurrentSide = kFrontSide;
        MarkEach(store, u"//Item[@Name=\"ImageSource\"]", u"IsSet",
                 [](SettingsStore& node) { return Attribute(node, u"Type") == u"Front"; });
        bChanged = true;
    } else if (byType == kRequestMonoMode && byArgument < 4 && !InMonoMode(frontMain, byArgument)) {
        const std::u16string strMode = kMonoModes[byArgument];
        MarkEach(store, u"//Item[@Name=\"Stream\"][@Type=\"Mono\"]//BitDepthReductions/Enum/Value",
                 u"IsCurrent", [&](SettingsStore& node) { return NodeText(node) == strMode; });
        bChanged = true;
    } else if (byType == kRequestStream && (byArgument == 1 || byArgument == 2)) {
        const BYTE byWanted = byArgument == 1 ? kCompositionGrayscale : kCompositionColour;
        const WCHAR* pszType = byArgument == 1 ? u"Gray" : u"Color";
        if (frontMain.byImgComposition != byWanted) {
            MarkEach(store, u"//Item[@Name=\"Stream\"]", u"IsSet",
                     [&](SettingsStore& node) { return Attribute(node, u"Type") == pszType; });
            bChanged = true;
        }
    }
    if (!bChanged) {
        return;
    }
    CComBSTR bstrEdited;
    if (store.GetDocumentXML(bstrEdited)) {
        m_Settings.SetCurrent(bstrEdited);
    }
}
