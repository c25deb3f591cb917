// One image source: its skew, crop, rotation, blank-page and colour-detection values into its main
// window, then its selected streams: the first into the main window, and with automatic colour
// detection on a colour first stream the following ones into the second window.
#include <algorithm>
#include <cstdint>
#include <string>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/conversion/WindowConversion.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingQuery.h"
#include "support/log/FuncTrace.h"
#include "support/xmlstore/MSXML6Root.h"

using namespace window_bits;

namespace {

namespace paths = settings_paths;

// More streams than any document selects; the selection bounds the walk, this only guards it.
constexpr int kMaxStreams = 64;

constexpr BYTE kBlankPageOn = 0xC0;
constexpr BYTE kAutoColorOn = 0xC0;
// Keeps the bits of kAutoColorOn and adds 0x20, so code that tests the mode for non-zero treats
// both values alike.
constexpr BYTE kAutoColorIgnoringBackground = 0xE0;
constexpr int kMaxAutoColorRatio = 10000;

// A missing or negative mode becomes 0, which matches no branch and leaves the window's bits as
// they were. Modes 1 and 3 share kSkewMode13; only mode 1 also sets a bit in the 0x29 byte.
void ConvertSkewMode(CSettingReader& reader, WindowDescriptor& window) {
    const int iMode = std::max(reader.Int(u"/../../../" + paths::CurrentOf(paths::kSkewMode), -1), 0);
    if (iMode == 1) {
        window.bySupportedFeatures_0x29 |= kSkewMode1;
        window.bySupportedFeatures_0x38 |= kSkewMode13;
    } else if (iMode == 2) {
        window.bySupportedFeatures_0x38 |= kSkewMode2OrCrop;
    } else if (iMode == 3) {
        window.bySupportedFeatures_0x38 |= kSkewMode13;
    }
}

// Has to run after ConvertSkewMode, because it takes back skew bits set there. With skew mode 1
// and crop on, kSkewMode1 and kSkewMode13 are cleared and kAutoCrop and kSkewMode2OrCrop take
// their place. A long document is handled as if crop were off.
void ConvertAutoCrop(CSettingReader& reader, ImageSourceContext& context, WindowDescriptor& window) {
    std::u16string strAutoCrop;
    if (!reader.Current(paths::kAutoCrop, strAutoCrop)) {
        // A document that offers no automatic crop leaves folded-corner detection to the length rules.
        return;
    }
    if (strAutoCrop != u"On" || context.bLong) {
        // Where automatic crop is offered, folded-corner detection needs it.
        window.byMirrorImage &= static_cast<BYTE>(~kFoldedCorner);
        return;
    }
    context.bAutoCrop = true;
    window.bySupportedFeatures_0x29 =
        static_cast<BYTE>((window.bySupportedFeatures_0x29 & ~kSkewMode1) | kAutoCrop);
    window.bySupportedFeatures_0x38 =
        static_cast<BYTE>((window.bySupportedFeatures_0x38 & ~kSkewMode13) | kSkewMode2OrCrop);
    // Must be read before the next statement sets the bit; afterwards nothing would show whether
    // length detection had been on already.
    context.bLengthDetectionWasOff = (window.byDocumentSize & kLengthDetection) == 0;
    window.byDocumentSize |= kLengthDetection;
    window.bySupportedFeatures_0x3E |= kAutoSize;
}

void ConvertRotation(CSettingReader& reader, const ImageSourceContext& context, WindowDescriptor& window) {
    // Held in 64 bits so that adding 180 below cannot overflow, however large the document's value
    // is.
    std::int64_t llRotation = std::max(reader.CurrentInt(paths::kRotations, -1), 0);
    if (reader.CurrentIs(paths::kAlternateSides, u"On") && !context.bLong &&
        window.byWindowIdentifier == WINDOW_ID_BACK) {
        // A back side at 270 becomes 450 % 360 = 90, which ends up as 1 in bits 6-7, or 0x40.
        llRotation = (llRotation + 180) % 360;
    }
    if (context.bLong) {
        llRotation = 0;
    }
    // Quarter turns in bits 6-7; whole turns fall out of the byte as they would in the device.
    window.bySourceControl |= static_cast<BYTE>(((llRotation / 90) & 0x03) << 6);
}

} // namespace

// The store must stand on the image source's item, and pMain must already hold its document size
// and window identifier, since both steer the conversion. On false, pMain may be partly filled.
bool CScannerSettings_Eng::ConvertXmlToSettingsForSource(SettingsStore* pStore, WindowDescriptor* pMain,
                                                         WindowDescriptor* pSecond, bool bSingle,
                                                         FeedingValues* pFeeding) {
    bool bResult = false;
    CTracedCall trace(*this, u"ConvertXmlToSettingsForSource", TraceDetail::WithData, ReturnsBool(&bResult));

    std::u16string strPath;
    if (!CurrentNodePath(*this, *pStore, strPath)) {
        return bResult;
    }
    CSettingReader reader(*pStore, strPath);
    WindowDescriptor& main = *pMain;
    ImageSourceContext context;
    context.bSingle = bSingle;
    context.bLong = (main.byDocumentSize & kLongDocument) != 0;
    context.pFeeding = pFeeding;
    CComBSTR bstrType;
    context.bBack = pStore->GetAttribute(u"Type", bstrType) && BstrView(bstrType) == u"Back";

    // A plain assignment that drops earlier bits, so it must come before ConvertRotation, which
    // ORs its quarter turns into this byte.
    main.bySourceControl = kSourceControlBase;
    if (!context.bLong) {
        ConvertSkewMode(reader, main);
    }
    ConvertAutoCrop(reader, context, main);
    ConvertRotation(reader, context, main);

    if (reader.CurrentIs(paths::kDiscardBlankPages, u"On") && !context.bLong) {
        main.byBlankPageMode = kBlankPageOn;
        // The default of -1 is clamped to 1, so a missing threshold does not fail the conversion;
        // 150 would become 100.
        main.wBlankPageThreshold =
            static_cast<WORD>(std::clamp(reader.RangeInt(paths::kBlankPageThreshold, -1), 1, 100));
    }
    if (reader.CurrentIs(paths::kAutoColor, u"On") && !context.bLong) {
        main.byAutoColorMode = kAutoColorOn;
        // Unlike the blank-page threshold, the ratio has no fallback: without it the whole source
        // fails.
        if (!reader.HasRange(paths::kAutoColorRatio)) {
            LogError(u"ConvertXmlToSettings cannot find %s", paths::kAutoColorRatio);
            return bResult;
        }
        main.wAutoColorRatio =
            static_cast<WORD>(std::clamp(reader.RangeInt(paths::kAutoColorRatio, 0), 0, kMaxAutoColorRatio));
        if (reader.CurrentIs(u"AutoColorIgnoreBackground", u"On")) {
            main.byAutoColorMode = kAutoColorIgnoringBackground;
        }
    }

    const std::u16string strStreams =
        OutsideStreamRequestOptions(strPath + u"//" + paths::ItemNamed(paths::kStreamName) + paths::IsSet());
    if (!pStore->SelectNode(strStreams.c_str())) {
        LogError(u"ConvertXmlToSettings cannot find current stream");
        return bResult;
    }
    *pSecond = main;
    // The copy is taken before any stream is converted, so the second window inherits the source's
    // values but nothing from the first stream.
    pSecond->byWindowIdentifier |= WINDOW_ID_SECOND_FLAG;
    WindowDescriptor* pTarget = pMain;
    for (int iStream = 0; iStream < kMaxStreams; ++iStream) {
        {
            // The inner block ends this guard's lifetime before GoNextMatch moves on to the next
            // selected stream.
            CScopedStorePosition position(*pStore);
            const StreamOutcome outcome = ConvertStream(*this, *pStore, context, *pTarget);
            if (outcome == StreamOutcome::Failed) {
                return bResult;
            }
            // Running out this way counts as success, even on the first pass.
            if (outcome == StreamOutcome::Ended) {
                break;
            }
        }
        // Once switched, the target never returns to the main window; a third stream would also be
        // written to the second.
        if (pTarget->byAutoColorMode != 0 && pTarget->byImgComposition == kCompositionColour) {
            pTarget = pSecond;
        }
        // Tests the main window, not the current target, so the first stream decides for the whole
        // walk: without automatic colour detection, or with a first stream that is not colour,
        // just one stream is converted.
        if (!pStore->GoNextMatch() || main.byAutoColorMode == 0 ||
            main.byImgComposition != kCompositionColour) {
            break;
        }
    }
    bResult = true;
    return bResult;
}
