// ChooseScanSettings: the choice written into a supported document's current values.
#include "testing/support/ScanSettingsChoice.h"

#include <functional>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace testing_support {
namespace {

namespace paths = settings_paths;

// Runs the edit on every node the path selects; false when none matched or an edit failed.
bool EachNode(MSXML6StoreBSTR& store, const std::u16string& strXPath, const std::function<bool()>& edit) {
    // Each call selects afresh from the root, so it does not depend on where the previous edit
    // left the store.
    store.GoRoot();
    if (!store.SelectNode(strXPath.c_str())) {
        return false;
    }
    // Stops at the first failing edit; nodes edited before it keep their change, so a caller must
    // discard the store on false.
    do {
        if (!edit()) {
            return false;
        }
    } while (store.GoNextMatch());
    return true;
}

// Only setting can fail: clearing removes the attribute rather than writing a false value, and
// answers true regardless.
bool MarkSet(MSXML6StoreBSTR& store, bool bSet) {
    if (bSet) {
        return store.SetAttribute(paths::kIsSetAttribute, paths::kTrue);
    }
    store.RemoveAttribute(paths::kIsSetAttribute);
    return true;
}

// Takes the current mark off the enum's choices before marking the wanted one, so that the old
// choice does not stay marked beside it. The result of clearing is ignored; finding and marking
// the value decides the answer.
bool SetCurrentValue(MSXML6StoreBSTR& store, const std::u16string& strEnum, const std::u16string& strValue) {
    EachNode(store, strEnum + paths::kEachChoice, [&] {
        store.RemoveAttribute(paths::kIsCurrentAttribute);
        return true;
    });
    return EachNode(store, strEnum + paths::EnumValue(strValue),
                    [&] { return store.SetAttribute(paths::kIsCurrentAttribute, paths::kTrue); });
}

// Decimal digits and the minus sign are ASCII, so widening char by char gives valid UTF-16: 200
// becomes u"200".
std::u16string Number(int iValue) {
    const std::string strDigits = std::to_string(iValue);
    return std::u16string(strDigits.begin(), strDigits.end());
}

} // namespace

// Edits a private copy of the document and returns its text only when every step succeeded, so a
// caller never gets a half-edited one.
std::u16string ChooseScanSettings(const std::u16string& strSupported, const ScanSettingsChoice& choice) {
    using Sides = ScanSettingsChoice::Sides;
    MSXML6StoreBSTR store;
    if (!store.LoadXML(strSupported.c_str())) {
        return {};
    }
    // Each side is on unless the other alone was asked for, so Duplex turns on both.
    const bool bFront = choice.sides != Sides::Back;
    const bool bBack = choice.sides != Sides::Front;
    const std::u16string strSource = u"//" + paths::ItemNamed(paths::kImageSourceName);
    const std::u16string strStreams = strSource + u"//" + paths::ItemNamed(paths::kStreamName);
    // Not limited to the chosen side: streams of this type are edited under front and back sources
    // alike.
    const std::u16string strChosen = strStreams + paths::TypeIs(choice.strStream);
    // The chain runs left to right and stops at the first failure. Clearing all streams must come
    // before marking the chosen one, or its mark would be wiped. Both sources must exist, even for
    // a one-sided choice.
    const bool bDone =
        EachNode(store, strSource + paths::TypeIs(paths::kFrontSource),
                 [&] { return MarkSet(store, bFront); }) &&
        EachNode(store, strSource + paths::TypeIs(paths::kBackSource),
                 [&] { return MarkSet(store, bBack); }) &&
        EachNode(store, strStreams, [&] { return MarkSet(store, false); }) &&
        EachNode(store, strChosen, [&] { return MarkSet(store, true); }) &&
        SetCurrentValue(store, paths::Join({strChosen, paths::kResolutions}), Number(choice.iResolution)) &&
        EachNode(store, paths::Join({strChosen, paths::kFrameWidth}),
                 [&] { return store.SetText(Number(choice.iWidth).c_str()); }) &&
        EachNode(store, paths::Join({strChosen, paths::kFrameLength}),
                 [&] { return store.SetText(Number(choice.iLength).c_str()); });
    if (!bDone) {
        return {};
    }
    // For the mono stream bJpeg is ignored and the transfer setting is not looked up, so its
    // absence is no failure.
    if (choice.strStream != paths::kMonoStream &&
        !SetCurrentValue(store, paths::Join({strChosen, paths::kFormat, paths::kJpegTransfer}),
                         choice.bJpeg ? u"On" : u"Off")) {
        return {};
    }
    // When bSinglePage is false, the operating mode stays as the supported document has it.
    if (choice.bSinglePage &&
        !SetCurrentValue(
            store,
            u"//" + paths::Join({paths::ItemNamed(paths::kDocumentSourceName), paths::kOperatingModes}),
            u"Single")) {
        return {};
    }
    CComBSTR bstrXml;
    if (!store.GetDocumentXML(bstrXml)) {
        return {};
    }
    return std::u16string(bstrXml.m_str, SysStringLen(bstrXml.m_str));
}

} // namespace testing_support
