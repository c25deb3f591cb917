// One selected stream into a window descriptor: its bit depth, resolution and frame, its
// black-and-white processing, compression, image emphasis, colour correction and pixel order.
#include <algorithm>
#include <cstdint>
#include <string>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/access/ProductTable.h"
#include "lld/settings/conversion/WindowConversion.h"
#include "lld/settings/conversion/WindowUnits.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "platform/text/format.h"
#include "support/xmlstore/MSXML6Root.h"

using namespace window_bits;

namespace {

namespace paths = settings_paths;

// The settings below the smooth-line item, relative to the stream's image quality.
const std::u16string kSmoothLine = std::u16string(paths::kSmoothLine) + u"/";

constexpr BYTE kHalftonePatternErrorDiffusion = 4;
constexpr BYTE kHalftonePatternBayer = 0;
constexpr BYTE kHalftonePatternHalftone = 2;
// ConvertBitDepthReduction adds this to the sensitivity, and Convert subtracts the same 17 as a
// literal when it remaps the mode for image emphasis, so the two must change together.
constexpr BYTE kDynamicThresholdBase = 17;
constexpr BYTE kJpegCompression = 0x81;
constexpr int kMaxDespeckleRadius = 6;
constexpr int kMaxJpegQuality = 100;
// The halftone choice uses pattern index 2, so the device must hold at least three patterns, 0 to
// 2.
constexpr DWORD kHalftonePatternsNeeded = 3;

// Matches the whole name, case included. An unknown name gives 0, the same code as "None", so it
// never fails the stream.
BYTE ImageEmphasisCode(const std::u16string& strValue) {
    struct Code {
        const WCHAR* pszName;
        BYTE byCode;
    };
    static constexpr Code kCodes[] = {
        {u"None", 0}, {u"Low", 1}, {u"Medium", 2}, {u"High", 3}, {u"Smooth", 4}, {u"Auto", 15},
    };
    for (const Code& code : kCodes) {
        if (strValue == code.pszName) {
            return code.byCode;
        }
    }
    return 0;
}

// The result fills bits 4 and 5 of bySupportedFeatures_0x2E. A missing setting arrives as -1 and
// takes the default branch, which leaves both bits clear.
BYTE SubsamplingBits(int iSubsampling) {
    switch (iSubsampling) {
    case 2:
        return 0x30;
    case 4:
        return 0x10;
    default:
        return 0x00;
    }
}

// Converts one stream, with the store standing on the stream's node at construction. Two routes
// read the same settings: m_Store walks nodes and attributes from the current position, while
// m_Reader looks settings up by the node's absolute path and so does not depend on where the store
// stands. The members below the reader carry results from earlier steps to later ones, so an
// object serves a single Convert call.
class CStreamConversion {
public:
    CStreamConversion(CScannerSettings_Eng& engine, SettingsStore& store, const ImageSourceContext& context,
                      WindowDescriptor& target, std::u16string strPath)
        : m_Engine(engine), m_Store(store), m_Context(context), m_Window(target),
          m_Reader(store, std::move(strPath)) {}

    StreamOutcome Convert();

private:
    StreamOutcome Fail(const WCHAR* pszMessage, const WCHAR* pszText = nullptr) {
        m_Engine.LogConversionError(pszMessage, pszText);
        return StreamOutcome::Failed;
    }
    StreamOutcome FailMissing(const WCHAR* pszName) {
        return Fail(u"ConvertXmlToSettings cannot find %s", pszName);
    }

    // Returns false with the outcome set to Failed, or true with the outcome untouched.
    bool ConvertFrame(StreamOutcome& outcome);
    void ReadOverScan(const WCHAR* pszChild, bool bHorizontal);
    void ConvertPatchCodeArea(DWORD dwSearchWidth);
    StreamOutcome ConvertBlackWhite();
    StreamOutcome ConvertBitDepthReduction();
    StreamOutcome ConvertCompression(int& iRatio, bool& bJpeg);
    void ConvertColorCorrection();

    CScannerSettings_Eng& m_Engine;
    SettingsStore& m_Store;
    // Const covers the context itself but not what pFeeding points to, which ConvertPatchCodeArea
    // writes.
    const ImageSourceContext& m_Context;
    WindowDescriptor& m_Window;
    CSettingReader m_Reader;
    int m_iBitDepth = 0;
    // Must be known before ConvertFrame runs, because it decides whether the width is rounded.
    bool m_bCompressed = false;
    // This flag and m_bAutoSize are only ever raised, so the four ReadOverScan calls add up and
    // one side is enough to set them.
    bool m_bHorizontalOverScan = false;
    bool m_bAutoSize = false;
};

// The order of steps matters because later ones overwrite or extend bytes written by earlier ones:
// resolution before frame, threshold before dithering, compression before colour correction, and
// automatic brightness after it. An early return leaves the target partly filled.
StreamOutcome CStreamConversion::Convert() {
    // Read from the store's current node, so this has to happen before ConvertFrame moves the
    // store. Zero stands for a missing attribute.
    m_iBitDepth = m_Store.GetAttributeInt(u"BitDepth", 0);
    if (m_iBitDepth == 0) {
        return Fail(u"ConvertXmlToSettings cannot find current bit depth");
    }
    // Any depth other than 24 or 8 is handled as black and white, though byBitsPerPixel still
    // receives the depth as read.
    if (m_iBitDepth == 24) {
        m_Window.byImgComposition = kCompositionColour;
    } else if (m_iBitDepth == 8) {
        m_Window.byImgComposition = kCompositionGrayscale;
    } else {
        m_Window.byImgComposition = kCompositionBlackWhite;
    }
    m_Window.byBitsPerPixel = static_cast<BYTE>(m_iBitDepth);
    m_Window.wHalfTonePattern = 0;

    const int iResolution = m_Reader.CurrentInt(paths::kResolutions, 0);
    if (iResolution < 1) {
        return Fail(u"ConvertXmlToSettings cannot find current resolution");
    }
    // One resolution serves both axes. It is stored before the frame is converted because the
    // patch-code area is turned into pixels with it.
    m_Window.wXRes = ClampToWord(iResolution);
    m_Window.wYRes = m_Window.wXRes;

    std::u16string strCompression;
    // A missing setting counts as uncompressed. The flag affects only the rounding of the width,
    // while the compression type is chosen separately from the JPEG transfer setting.
    m_bCompressed = m_Reader.Current(u"Compressions", strCompression) && strCompression != u"None";

    StreamOutcome outcome = StreamOutcome::Converted;
    if (!ConvertFrame(outcome)) {
        return outcome;
    }

    // A starting value that black-and-white streams replace with their own threshold just below;
    // devices with neutral tone defaults start from 0 instead.
    m_Window.byThreshold = 0x80;
    if (engine_commands::TraitsOf(m_Engine.m_dwUsbProductId).bNeutralToneDefaults) {
        m_Window.byThreshold = 0;
        m_Window.byBrightness = 0x80;
        m_Window.byContrast = 0x7F;
    }
    if (m_Window.byImgComposition == kCompositionBlackWhite) {
        outcome = ConvertBlackWhite();
        if (outcome != StreamOutcome::Converted) {
            return outcome;
        }
    }
    if (m_Reader.CurrentIs(paths::kBackgroundRemoval, u"On") && !m_Context.bLong) {
        m_Window.byEnhancementFlags |= kBackgroundRemoval;
    }
    if (m_Reader.CurrentIs(paths::kSmoothBackground, u"On") && !m_Context.bLong) {
        m_Window.byEnhancementFlags |= kSmoothBackground;
    }

    std::u16string strFilter;
    // The setting must be present for colour streams too, even though its value is used only for
    // the others.
    if (!m_Reader.Current(paths::kFilters, strFilter)) {
        return FailMissing(paths::kFilters);
    }
    if (m_Window.byImgComposition != kCompositionColour) {
        BYTE byDropout = 0;
        if (strFilter == u"Red") {
            byDropout = 1;
        } else if (strFilter == u"Green") {
            byDropout = 2;
        } else if (strFilter == u"Blue") {
            byDropout = 3;
        }
        if (byDropout != 0) {
            // Puts the colour number into bits 4 and 5 after clearing them: "Green" is 2 and gives
            // 0x20. With no matching colour the byte keeps what it held.
            m_Window.bySupportedFeatures_0x2D =
                static_cast<BYTE>((m_Window.bySupportedFeatures_0x2D & ~0x30) | (byDropout << 4));
        }
    }

    // A dithered reduction changes the composition to halftone here, so later steps test
    // m_iBitDepth to recognise a one-bit stream. An Ended outcome also returns at once, leaving
    // out compression, emphasis, colour correction and everything after them.
    if (m_Window.byImgComposition == kCompositionBlackWhite) {
        outcome = ConvertBitDepthReduction();
        if (outcome != StreamOutcome::Converted) {
            return outcome;
        }
    }

    int iRatio = 0;
    bool bJpeg = false;
    // Assigns the whole of bySupportedFeatures_0x2E, so it has to precede ConvertColorCorrection,
    // which adds bits to that byte.
    outcome = ConvertCompression(iRatio, bJpeg);
    if (outcome != StreamOutcome::Converted) {
        return outcome;
    }

    std::u16string strEmphasis;
    m_Window.byImageEmphasis =
        m_Reader.Current(paths::kImageEmphasis, strEmphasis) ? ImageEmphasisCode(strEmphasis) : 0;
    // With emphasis active, the dynamic threshold moves to a second, coarser scale in which three
    // sensitivity steps share one code. Sensitivity 6 was stored as 23, and (23 - 17) / 3 + 49
    // gives 51; sensitivities 7 and 8 give 51 as well.
    if (m_Window.byImageEmphasis != 0 && m_Window.byAutoThresholdMode != 0 && DeviceHasSrgb()) {
        m_Window.byAutoThresholdMode = static_cast<BYTE>((m_Window.byAutoThresholdMode - 17) / 3 + 49);
    }

    m_Window.byStopMode = 0;
    // Set first because ConvertColorCorrection returns without writing anything when its setting
    // is absent.
    m_Window.byGammaCorrection = kGammaDefault;
    ConvertColorCorrection();

    // Comes after the tone defaults and the CRT values, so a one-bit stream ends with contrast 0
    // whichever of them wrote it.
    if (m_iBitDepth == 1) {
        m_Window.byContrast = 0;
    } else if ((m_iBitDepth == 8 || m_iBitDepth == 24) && bJpeg) {
        m_Window.byCompressionType = kJpegCompression;
        // The ratio was limited to 0 to 100 by ConvertCompression, so the cast loses nothing.
        m_Window.byCompressionTypeArg = static_cast<BYTE>(iRatio);
    }

    std::u16string strPixelOrder;
    if (!m_Reader.Current(u"PixelOrders", strPixelOrder)) {
        return FailMissing(u"PixelOrders");
    }
    if (strPixelOrder == u"RightLeft") {
        m_Window.byMirrorImage |= kMirror;
    }
    std::u16string strInvert;
    if (!m_Reader.Current(u"Invert", strInvert)) {
        return FailMissing(u"Invert");
    }
    m_Window.byRIF_Padding = strInvert == u"On" ? 0x80 : 0x00;
    if (m_iBitDepth == 1) {
        m_Window.wBitOrdering = 1;
    }

    if (m_Reader.CurrentIs(paths::kWhiteFromPaper, u"On")) {
        m_Window.byStdWhiteLevelMode = 0x80;
    }
    // Automatic brightness overrides the colour correction chosen above: it replaces the gamma
    // code and withdraws the sRGB bit, so it must stay after ConvertColorCorrection.
    if (m_Reader.CurrentIs(paths::kAutoBrightness, u"On")) {
        m_Window.byGammaCorrection = 15;
        m_Window.bySupportedFeatures_0x2E &= static_cast<BYTE>(~kSrgbCorrection);
    }

    m_Window.byContinuScanningPage = m_Context.bSingle ? 0x01 : 0xFF;
    m_Window.dwDocumentWidth = m_Window.dwWidth;
    // The length is counted from the top of the document to the bottom edge of the frame, so the
    // top offset is added. The sum is made in 64 bits so that it cannot wrap before it is clamped.
    m_Window.dwDocumentLength =
        ClampToDword(static_cast<std::int64_t>(m_Window.dwLength) + m_Window.dwUpperLeftY);
    return StreamOutcome::Converted;
}

// Looks at one child of the frame and returns the store to the frame, so the next child can be
// selected from there. A missing child or attribute leaves both flags as they were.
void CStreamConversion::ReadOverScan(const WCHAR* pszChild, bool bHorizontal) {
    XmlStorePosition* pFrame = m_Store.SavePosition();
    if (pFrame == nullptr) {
        return;
    }
    CComBSTR bstrOverScan;
    if (m_Store.SelectNode(pszChild) && m_Store.GetAttribute(u"OverScan", bstrOverScan)) {
        const std::u16string_view overScan = BstrView(bstrOverScan);
        // Across the page, "On" only asks for the margin, and "Auto" asks for both margin and
        // automatic size. Down the page, either value asks for automatic size.
        if (bHorizontal) {
            if (overScan == u"On" || overScan == u"Auto") {
                m_bHorizontalOverScan = true;
            }
            if (overScan == u"Auto") {
                m_bAutoSize = true;
            }
        } else {
            if (overScan == u"On" || overScan == u"Auto") {
                m_bAutoSize = true;
            }
        }
    }
    m_Store.RestorePosition(pFrame);
    m_Store.FreePosition(pFrame);
}

// Moves the store to the frame and, on success, up again with GoParent; the failing returns leave
// it on the frame.
bool CStreamConversion::ConvertFrame(StreamOutcome& outcome) {
    if (!m_Store.SelectNode(paths::kFrame)) {
        outcome = Fail(u"ConvertXmlToSettings cannot find Frame");
        return false;
    }
    ReadOverScan(u"Left", true);
    ReadOverScan(u"Width", true);
    ReadOverScan(u"Top", false);
    ReadOverScan(u"Length", false);

    // Without automatic size from the over-scan values, a stream whose source has automatic crop
    // gets the crop, skew and size bits withdrawn. Length detection is withdrawn only if crop had
    // switched it on, so a setting chosen in its own right survives.
    if (m_bAutoSize) {
        m_Window.bySupportedFeatures_0x3E |= kAutoSize;
    } else if (m_Context.bAutoCrop) {
        m_Window.bySupportedFeatures_0x29 &= static_cast<BYTE>(~(kAutoCrop | kSkewMode1));
        m_Window.bySupportedFeatures_0x38 &= static_cast<BYTE>(~(kSkewMode13 | kSkewMode2OrCrop));
        m_Window.bySupportedFeatures_0x3E &= static_cast<BYTE>(~kAutoSize);
        if (m_Context.bLengthDetectionWasOff) {
            m_Window.byDocumentSize &= static_cast<BYTE>(~kLengthDetection);
        }
    }

    // The default of -1 makes a missing value fail the same test as a negative one. Left and top
    // may be 0, but width and length must be at least 1.
    const int iLeft = m_Store.GetIntAt(u"Left", -1);
    if (iLeft < 0) {
        outcome = Fail(u"ConvertXmlToSettings cannot find Frame.Left");
        return false;
    }
    const int iTop = m_Store.GetIntAt(u"Top", -1);
    if (iTop < 0) {
        outcome = Fail(u"ConvertXmlToSettings cannot find Frame.Top");
        return false;
    }
    const int iWidth = m_Store.GetIntAt(u"Width", -1);
    if (iWidth < 1) {
        outcome = Fail(u"ConvertXmlToSettings cannot find Frame.Width");
        return false;
    }
    const int iLength = m_Store.GetIntAt(u"Length", -1);
    if (iLength < 1) {
        outcome = Fail(u"ConvertXmlToSettings cannot find Frame.Length");
        return false;
    }

    const std::int64_t llMaxWidth = m_Engine.m_dwMaxScanWidth;
    std::int64_t llWidth = iWidth;
    if (m_bHorizontalOverScan) {
        // The margin is added once for each side and the result is then capped at the maximum scan
        // width: a width of 1000 with a margin of 50 becomes 1100, or the maximum if that is
        // smaller. The sum uses 64 bits to avoid overflow.
        llWidth += 2 * static_cast<std::int64_t>(m_Engine.m_aiModelValues[3]);
    }
    m_Window.dwUpperLeftX = FrameToWindowUnits(iLeft);
    m_Window.dwUpperLeftY = FrameToWindowUnits(iTop);
    const DWORD dwWidth = FrameToWindowUnits(std::min(llWidth, llMaxWidth));
    m_Window.dwWidth = dwWidth;
    if (!m_bCompressed) {
        // Rounds up to a multiple of 8 window units: 1001 becomes 1008, while 1000 stays. The
        // unrounded dwWidth is kept for the patch-code search below.
        m_Window.dwWidth = ClampToDword((static_cast<std::int64_t>(dwWidth) + 7) / 8 * 8);
    }
    m_Window.dwLength = FrameToWindowUnits(iLength);
    m_Store.GoParent();

    // pFeeding must be set by the caller, since it is used here without a test. The record is
    // shared through the context, so a later front stream replaces the area written by an earlier
    // one.
    if (m_Context.pFeeding->byPatchCodeDetection != 0 && !m_Context.bBack) {
        // The reader searches the frame as scanned, without the over-scan margin once cropped.
        ConvertPatchCodeArea(
            m_Context.bAutoCrop ? FrameToWindowUnits(std::min<std::int64_t>(iWidth, llMaxWidth)) : dwWidth);
    }
    return true;
}

// Reads the position, length and resolutions back from the window, so it may be called only after
// those are stored.
void CStreamConversion::ConvertPatchCodeArea(DWORD dwSearchWidth) {
    PatchCodeRecord& record = m_Context.pFeeding->patchCode;
    record.wSearchLeft = WindowUnitsToPixels(m_Window.dwUpperLeftX, m_Window.wXRes);
    record.wSearchTop = WindowUnitsToPixels(m_Window.dwUpperLeftY, m_Window.wYRes);
    record.wSearchWidth = WindowUnitsToPixels(dwSearchWidth, m_Window.wXRes);
    record.wSearchLength = WindowUnitsToPixels(m_Window.dwLength, m_Window.wYRes);
}

StreamOutcome CStreamConversion::ConvertBlackWhite() {
    // Required for every black-and-white stream, even if the reduction later replaces it with
    // 0x80.
    const int iThreshold = m_Reader.RangeInt(u"Threshold", -1);
    if (iThreshold < 0) {
        return FailMissing(u"Threshold");
    }
    // A threshold of 0 is raised to 1.
    m_Window.byThreshold = std::max<BYTE>(ClampToByte(iThreshold), 1);
    if (m_Reader.CurrentIs(paths::kDespeckle, u"On")) {
        const int iRadius = m_Reader.RangeInt(u"DespeckleRadius", -1);
        if (iRadius < 0) {
            return FailMissing(u"DespeckleRadius");
        }
        m_Window.byNoiseReduction = static_cast<BYTE>(std::min(iRadius, kMaxDespeckleRadius));
    }
    if (m_Reader.CurrentIs(kSmoothLine + paths::kIsEnabled, u"On")) {
        const int iPattern = m_Reader.RangeInt(kSmoothLine + paths::kSmoothLinePattern, -1);
        if (iPattern < 0) {
            return FailMissing(paths::kSmoothLinePattern);
        }
        std::u16string strPixelType;
        if (!m_Reader.Current(kSmoothLine + paths::kSmoothLinePixelType, strPixelType)) {
            return FailMissing(paths::kSmoothLinePixelType);
        }
        // The pattern number starts at bit 2, so pattern 2 adds 0x08, and the pixel type goes into
        // the bits above it. A type other than "Both" or "White" adds nothing.
        m_Window.bySourceControl |= static_cast<BYTE>(iPattern * 4);
        if (strPixelType == u"Both") {
            m_Window.bySourceControl |= 0x20;
        } else if (strPixelType == u"White") {
            m_Window.bySourceControl |= 0x10;
        }
    }
    return StreamOutcome::Converted;
}

StreamOutcome CStreamConversion::ConvertBitDepthReduction() {
    std::u16string strReduction;
    if (!m_Reader.Current(paths::kBitDepthReductions, strReduction)) {
        return FailMissing(paths::kBitDepthReductions);
    }
    // Overwrites the threshold that ConvertBlackWhite stored, which is why this step has to run
    // after it.
    auto dither = [this](BYTE byPattern) {
        m_Window.byImgComposition = kCompositionHalftone;
        m_Window.wHalfTonePattern = byPattern;
        m_Window.byThreshold = 0x80;
    };
    if (strReduction == u"Threshold") {
        // the threshold as read
    } else if (strReduction == u"ErrorDiffusion" || strReduction == u"TextAndGraphics(ED)") {
        dither(kHalftonePatternErrorDiffusion);
    } else if (strReduction == u"Bayer" || strReduction == u"TextAndGraphics(Bayer)") {
        dither(kHalftonePatternBayer);
    } else if (strReduction.starts_with(u"Halftone") || strReduction == u"TextAndGraphics(Halftone)") {
        dither(kHalftonePatternHalftone);
        if (m_Engine.m_dwHalftonePatterns < kHalftonePatternsNeeded) {
            const std::u16string strMessage =
                platform::FormatWide(u"ConvertXmlToSettings failed because of bad HalftoneNum=%d", 2);
            // The finished text is passed as an argument rather than as the format, so nothing in
            // it is read as a format specifier.
            return Fail(u"%s", strMessage.c_str());
        }
    } else if (strReduction == u"Dynamic") {
        // A missing sensitivity ends this stream early instead of failing the whole conversion;
        // the threshold read earlier then stays in the window.
        if (!m_Reader.HasRange(paths::kDynamicThresholdSensitivity)) {
            m_Engine.LogConversionError(u"ConvertXmlToSettings cannot find %s",
                                        paths::kDynamicThresholdSensitivity);
            return StreamOutcome::Ended;
        }
        // Sensitivity 5 is stored as 22. The sum is made in 64 bits, so a large reading is clamped
        // instead of overflowing.
        m_Window.byAutoThresholdMode = ClampToByte(
            static_cast<std::int64_t>(m_Reader.RangeInt(paths::kDynamicThresholdSensitivity, -1)) +
            kDynamicThresholdBase);
        m_Window.byThreshold = 0x80;
    } else {
        return Fail(u"ConvertXmlToSettings failed because of unsupported Bitdepth reduction");
    }

    // Applies on top of the dithering chosen above, since the combined names select both a pattern
    // and text separation.
    if (strReduction.find(u"TextAndGraphics") != std::u16string::npos) {
        m_Window.byAutoSeparatonMode = 0x80;
        if (DeviceHasSrgb()) {
            if (!m_Reader.HasRange(paths::kTextBrightness)) {
                m_Engine.LogConversionError(u"ConvertXmlToSettings cannot find %s", paths::kTextBrightness);
                return StreamOutcome::Ended;
            }
            // Brightness is held to 1 to 5 and runs against the code: 1 gives 0x85 and 5 gives
            // 0x81. Devices without the enhancement part keep the plain 0x80.
            const int iBrightness = std::clamp(m_Reader.RangeInt(paths::kTextBrightness, -1), 1, 5);
            m_Window.byAutoSeparatonMode = static_cast<BYTE>(0x86 - iBrightness);
        }
    }
    return StreamOutcome::Converted;
}

StreamOutcome CStreamConversion::ConvertCompression(int& iRatio, bool& bJpeg) {
    bJpeg = m_Reader.CurrentIs(paths::kJpegTransfer, u"On");
    iRatio = m_Reader.RangeInt(u"CompressionRatio", -1);
    // The ratio is mandatory only with JPEG transfer on; otherwise a missing one counts as 0.
    if (iRatio < 0) {
        if (bJpeg) {
            return FailMissing(u"CompressionRatio");
        }
        iRatio = 0;
    }
    iRatio = std::min(iRatio, kMaxJpegQuality);
    const int iSubsampling = m_Reader.CurrentInt(u"CompressionSubSamping", -1);
    // Only colour JPEG needs subsampling. In other cases the -1 goes on to SubsamplingBits and
    // becomes 0.
    if (iSubsampling < 0 && bJpeg && m_iBitDepth == 24) {
        return FailMissing(u"CompressionSubSamping");
    }
    m_Window.bySupportedFeatures_0x2E = SubsamplingBits(iSubsampling);
    return StreamOutcome::Converted;
}

void CStreamConversion::ConvertColorCorrection() {
    std::u16string strCorrection;
    if (!m_Reader.Current(u"ColorCorrection", strCorrection)) {
        return; // stays at the default
    }
    if (strCorrection == u"Linear") {
        m_Window.byGammaCorrection = 2;
    } else if (strCorrection == u"sRGB") {
        m_Window.byGammaCorrection = 0;
        m_Window.bySupportedFeatures_0x2E |= kSrgbCorrection;
    } else if (strCorrection == u"CRT") {
        m_Window.byGammaCorrection = 1;
        const engine_commands::CrtCorrection& crt = engine_commands::TraitsOf(m_Engine.m_dwUsbProductId).crt;
        // On devices where this applies, the CRT choice replaces the threshold, brightness,
        // contrast and emphasis already stored by Convert, so it must run after those steps. The
        // extra bits are added to the subsampling bits, not put in their place.
        if (crt.bApplies) {
            m_Window.byThreshold = 0x81;
            m_Window.byBrightness = 0x81;
            m_Window.byContrast = crt.byContrast;
            m_Window.bySupportedFeatures_0x2E |= crt.bySubsamplingBits;
            m_Window.byImageEmphasis = 0;
            m_Window.byRedChoroma = 0x80;
            m_Window.byBlueChoroma = 0x80;
        }
    } else {
        m_Window.byGammaCorrection = kGammaDefault; // "Download" and any other
    }
}

} // namespace

// The store must stand on the selected stream's node. The path is taken before anything moves the
// store, and if it cannot be had, the target is left untouched.
StreamOutcome ConvertStream(CScannerSettings_Eng& engine, SettingsStore& store,
                            const ImageSourceContext& context, WindowDescriptor& target) {
    std::u16string strPath;
    if (!CurrentNodePath(engine, store, strPath)) {
        return StreamOutcome::Failed;
    }
    return CStreamConversion(engine, store, context, target, std::move(strPath)).Convert();
}
