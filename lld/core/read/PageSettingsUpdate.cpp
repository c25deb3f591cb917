// The settings update after a page: a control sheet asks for other sides, another bit-depth
// reduction or another stream, and the supported-settings document is changed to say so before
// it becomes the current settings again.
#include <string>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/core/read/ScanJob.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace {

namespace paths = settings_paths;

// Request types, compared with the low byte of the control sheet word. Other types leave the
// settings as they are.
constexpr BYTE kRequestSides = 2;
constexpr BYTE kRequestMonoMode = 3;
constexpr BYTE kRequestStream = 5;
constexpr WORD kHalftonePattern = 2;
constexpr WORD kErrorDiffusionPattern = 4;

// Indexed by the request's argument, so the order must match the cases of InMonoMode: 0 Threshold,
// 1 Halftone, 2 ErrorDiffusion, 3 Dynamic. The strings are compared with the text of the
// document's nodes.
const WCHAR* const kMonoModes[] = {u"Threshold", u"Halftone", u"ErrorDiffusion", u"Dynamic"};

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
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
    // The search starts at the root because an earlier call may have left the store on some other
    // node.
    store.GoRoot();
    if (!store.SelectNode(pszXPath)) {
        return false;
    }
    do {
        // The rule looks at the node the store stands on, so it must not move the store, or the
        // attribute would land on another node. Nodes the rule rejects are written as "false",
        // which clears a choice made earlier.
        store.SetAttribute(pszAttribute, rule(store) ? paths::kTrue : u"false");
    } while (store.GoNextMatch());
    return true;
}

// Modes 0 and 3 share one composition and differ only in the automatic threshold; modes 1 and 2
// differ only in the pattern. An unknown mode counts as already set, so it asks for no change.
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

// Both paths begin with "//", so they work alone, for the whole document, or chained, for the
// streams below one source.
const std::u16string kImageSources = u"//" + paths::ItemNamed(paths::kImageSourceName);
const std::u16string kStreams = u"//" + paths::ItemNamed(paths::kStreamName);

// The side that was not scanned takes the stream type that is set on the scanned one.
void MatchOtherSideStream(SettingsStore& store, const WCHAR* pszScanned, const WCHAR* pszOther) {
    store.GoRoot();
    const std::u16string strSetStream = kImageSources + paths::TypeIs(pszScanned) + kStreams + paths::IsSet();
    // With no stream set on the scanned side there is nothing to copy, and the other side keeps
    // its own.
    if (!store.SelectNode(strSetStream.c_str())) {
        return;
    }
    // Taken as a copy before MarkEach moves the store away from this node.
    const std::u16string strType = Attribute(store, paths::kTypeAttribute);
    const std::u16string strOtherStreams = kImageSources + paths::TypeIs(pszOther) + kStreams;
    MarkEach(store, strOtherStreams.c_str(), paths::kIsSetAttribute,
             [&](SettingsStore& node) { return Attribute(node, paths::kTypeAttribute) == strType; });
}

} // namespace

// DeliverChunk calls this at the end of a sheet or job, after the chunk's metadata is made, so
// that chunk is still described with the settings from before the request.
void CScanJob::UpdateSettingsAfterPage() {
    const WORD wRequest = PageControlSheet();
    const BYTE byType = static_cast<BYTE>(wRequest & 0xFF);
    const BYTE byArgument = static_cast<BYTE>(wRequest >> 8);
    if (wRequest == 0 ||
        (byType != kRequestSides && byType != kRequestMonoMode && byType != kRequestStream)) {
        return;
    }
    CComBSTR bstrSupported;
    // Attach takes the string over without copying it, and bstrSupported frees it on every return.
    bstrSupported.Attach(m_Settings.GetSupported());
    MSXML6StoreBSTR store;
    if (!bstrSupported || !store.LoadXML(bstrSupported)) {
        LogError(u"UpdateSettingsAfterPage failed because the supported settings could not be loaded");
        return;
    }
    // A copy, so the tests below do not depend on the record behind the pointer.
    const WindowDescriptor frontMain = *m_Settings.GetWindowDescription(false, false);
    const BYTE bySourceMode = SourceMode();
    bool bChanged = false;
    // A nonzero argument asks for both sides and zero for the front alone; a job already in the
    // wanted mode falls through unchanged.
    if (byType == kRequestSides && byArgument != 0 && bySourceMode != SOURCE_MODE_DUPLEX) {
        MarkEach(store, (kImageSources + paths::HasType()).c_str(), paths::kIsSetAttribute,
                 [](SettingsStore&) { return true; });
        const bool bFrontScanned = bySourceMode == SOURCE_MODE_FRONT;
        // If only the front was scanned, with its gray stream set, the back's gray stream becomes
        // set and its other streams are cleared.
        MatchOtherSideStream(store, bFrontScanned ? paths::kFrontSource : paths::kBackSource,
                             bFrontScanned ? paths::kBackSource : paths::kFrontSource);
        bChanged = true;
    } else if (byType == kRequestSides && byArgument == 0 && bySourceMode != SOURCE_MODE_FRONT) {
        // The back is no longer scanned, so the job must not go on with it as its current side.
        m_State.iCurrentSide = kFrontSide;
        MarkEach(store, kImageSources.c_str(), paths::kIsSetAttribute, [](SettingsStore& node) {
            return Attribute(node, paths::kTypeAttribute) == paths::kFrontSource;
        });
        bChanged = true;
    } else if (byType == kRequestMonoMode && byArgument < 4 && !InMonoMode(frontMain, byArgument)) {
        // The test for an argument below 4 keeps this index inside the table.
        const std::u16string strMode = kMonoModes[byArgument];
        const std::u16string strReductions = kStreams + paths::TypeIs(paths::kMonoStream) + u"//" +
                                             paths::kBitDepthReductions + paths::kEachChoice;
        MarkEach(store, strReductions.c_str(), paths::kIsCurrentAttribute,
                 [&](SettingsStore& node) { return NodeText(node) == strMode; });
        bChanged = true;
    } else if (byType == kRequestStream && (byArgument == 1 || byArgument == 2)) {
        const BYTE byWanted = byArgument == 1 ? kCompositionGrayscale : kCompositionColour;
        const WCHAR* pszType = byArgument == 1 ? paths::kGrayStream : paths::kColorStream;
        if (frontMain.byImgComposition != byWanted) {
            // The path names no source, so the streams of both sides are switched together.
            MarkEach(store, kStreams.c_str(), paths::kIsSetAttribute,
                     [&](SettingsStore& node) { return Attribute(node, paths::kTypeAttribute) == pszType; });
            bChanged = true;
        }
    }
    // The edited document comes from the supported settings, so without a change it must not
    // replace the current ones.
    if (!bChanged) {
        return;
    }
    CComBSTR bstrEdited;
    // If the text cannot be produced, the current settings stay in force.
    if (store.GetDocumentXML(bstrEdited)) {
        m_Settings.SetCurrent(bstrEdited);
    }
}
