// The tone tables of the settings document: ParseGammaTables reads each stream's table text and
// tone-curve values into the tables and gamma parameter records of its settings set and side, and
// GetGammaTable hands out the tables of a side at job start.
#include <string>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/LowBits.h"
#include "lld/settings/model/EngineSettings.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingQuery.h"
#include "lld/settings/tone/GammaTables.h"
#include "lld/settings/validation/RangeNumbers.h"
#include "support/log/FuncTrace.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

namespace paths = settings_paths;

// Walks the settings document from document source to image source to stream and turns each stream
// into table bytes and one parameter record. ParseGammaTables picks the settings set,
// CGammaTableReader picks the side and the slot, and errors travel back up as message pointers
// that ParseGammaTables logs. The levels share the store's single current position, so each loop
// saves it before inner queries move it and restores it before the next match. Output is written
// as it is read, so a failed parse can leave some tables replaced. GetGammaTable later selects
// among the member blocks without reading the document.
constexpr int kNeutralLevel = 128;

// The value of a number setting anywhere below a stream.
std::u16string RangeSetting(const WCHAR* pszSetting) {
    return u"//" + paths::RangeValueOf(pszSetting);
}

// The tone table of a channel anywhere below a stream.
std::u16string ToneTable(const WCHAR* pszChannel) {
    return u"//" + paths::Join({paths::kToneTables, pszChannel});
}

// Image compositions as the window descriptors carry them.
constexpr BYTE kCompositionBiLevel = 0;
constexpr BYTE kCompositionFirstColor = 3;

constexpr WORD kNarrowTableSize = 256;
constexpr WORD kWideTableSize = 512;

// The outputs of one settings set and side.
struct GammaOutputs {
    // Both pointers belong to the caller of ParseGammaTables. pRecords is an array indexed by the
    // GAMMA_RECORD_ constants, so it needs an entry for mono, gray and color alike.
    GammaTableBlock* pBlock;
    GammaParamRecord* pRecords;
};

// How a document source ended: all its streams read, ended early (the next document source may
// still succeed), or a failure that ends the whole parse. The message, when there is one, is the
// error line to log.
enum class SourceOutcome { Parsed, EndedEarly, Failed };

struct SourceResult {
    SourceOutcome eOutcome;
    const WCHAR* pszMessage;
};

// A user's brightness or contrast with the dynamic-threshold hardware value folded in: the
// hardware value takes the place of neutral, and the ends 0 and 255 stay where they are.
int FoldHardwareLevel(int iUser, int iHardware) {
    int iResult = iUser;
    if (iUser == kNeutralLevel) {
        iResult = iHardware;
    } else if (iUser < kNeutralLevel) {
        // Scales 0 to 128 onto 0 to the hardware value, multiplying first so that the integer
        // division loses only the last fraction: user 64 with hardware 100 gives 100 * 64 / 128 =
        // 50.
        iResult = iHardware * iUser / kNeutralLevel;
    } else {
        // Scales the part above neutral onto the room between the hardware value and 255: user 192
        // with hardware 100 gives 100 + 64 * 155 / 128 = 177, the fraction dropped.
        iResult = iHardware + (iUser - kNeutralLevel) * (255 - iHardware) / kNeutralLevel;
    }
    return static_cast<BYTE>(iResult);
}

// The same for gamma correction: 0.5 and 4.0 stay fixed and 1.0 becomes the hardware value.
double FoldHardwareGamma(double dUser, double dHardware) {
    if (dUser == 1.0) {
        return dHardware;
    }
    if (dUser < 1.0) {
        // Both formulas meet at the hardware value when the user's gamma is 1.0, so the curve has
        // no jump there. With hardware 1.5, a user value of 0.75 gives 1.0 * 0.25 * 2 + 0.5 = 1.0.
        return (dHardware - 0.5) * (dUser - 0.5) * 2 + 0.5;
    }
    return (4 - dHardware) * (dUser - 1) / 3 + dHardware;
}

// Reads one document source at a time for ParseGammaTables. It holds only references, so the
// engine and the store must outlive it, and it logs nothing itself.
class CGammaTableReader {
public:
    CGammaTableReader(CScannerSettings_Eng& engine, SettingsStore& store)
        : m_Engine(engine), m_Store(store) {}

    // The store is on a document source; it is left anywhere.
    SourceResult ReadDocumentSource(const GammaOutputs outputs[2]) {
        CComBSTR bstrSource;
        bstrSource.Attach(m_Engine.GetNodeXPath(&m_Store));
        if (bstrSource.m_str == nullptr) {
            return {SourceOutcome::Failed,
                    u"ParseGammaTables failed because an ID holds both quote characters"};
        }
        // A document source without an image source ends the whole parse, whereas a missing image
        // source type or missing streams further down only end this source.
        if (!m_Store.SelectNode(
                Under(bstrSource, u"/.//" + settings_paths::ItemNamed(settings_paths::kImageSourceName))
                    .c_str())) {
            return {SourceOutcome::Failed, u"ParseGammaTables cannot find image source"};
        }
        do {
            // The path and stream queries below move the store. The scope ends before the loop
            // condition runs, so GoNextMatch continues from this image source.
            CScopedStorePosition imageSource(m_Store);
            CComBSTR bstrType;
            if (!m_Store.GetAttribute(u"Type", bstrType)) {
                return {SourceOutcome::EndedEarly, u"ParseGammaTables cannot find image source type"};
            }
            // Any type other than "Back" counts as the front side.
            const GammaOutputs& side = outputs[BstrView(bstrType) == u"Back" ? 1 : 0];
            CComBSTR bstrImageSource;
            bstrImageSource.Attach(m_Engine.GetNodeXPath(&m_Store));
            if (bstrImageSource.m_str == nullptr) {
                return {SourceOutcome::Failed,
                        u"ParseGammaTables failed because an ID holds both quote characters"};
            }
            if (!m_Store.SelectNode(
                    Under(bstrImageSource, u"/.//" + settings_paths::ItemNamed(settings_paths::kStreamName))
                        .c_str())) {
                return {SourceOutcome::EndedEarly, u"ParseGammaTables cannot find streams"};
            }
            do {
                CScopedStorePosition stream(m_Store);
                if (const WCHAR* pszMessage = ReadStream(side)) {
                    return {SourceOutcome::Failed, pszMessage};
                }
            } while (m_Store.GoNextMatch());
        } while (m_Store.GoNextMatch());
        return {SourceOutcome::Parsed, nullptr};
    }

private:
    static std::u16string Under(const CComBSTR& bstrPath, std::u16string_view relative) {
        return OutsideStreamRequestOptions(std::u16string(BstrView(bstrPath)).append(relative));
    }

    // The store is on a stream; null when its tables and record were read, else the error line.
    const WCHAR* ReadStream(const GammaOutputs& side) {
        // Settings are read first, then the tables, and the record is written last, so a stream
        // that fails leaves its record untouched even if table slots have changed.
        CComBSTR bstrType;
        if (!m_Store.GetAttribute(u"Type", bstrType)) {
            return u"ParseGammaTables cannot find stream type";
        }
        CComBSTR bstrPath;
        bstrPath.Attach(m_Engine.GetNodeXPath(&m_Store));
        if (bstrPath.m_str == nullptr) {
            return u"ParseGammaTables failed because an ID holds both quote characters";
        }
        const std::u16string_view type = BstrView(bstrType);

        // The default of -1 marks a missing value, which keeps 0 usable as a real brightness;
        // contrast works the same way.
        int iBrightness = m_Store.GetIntAt(Under(bstrPath, RangeSetting(paths::kBrightness)).c_str(), -1);
        if (iBrightness < 0) {
            return u"ConvertXmlToSettings failed to find current Brightness value";
        }
        int iContrast = m_Store.GetIntAt(Under(bstrPath, RangeSetting(paths::kContrast)).c_str(), -1);
        if (iContrast < 0) {
            return u"ConvertXmlToSettings failed to find current Contrast value";
        }
        CComBSTR bstrGamma;
        if (!m_Store.GetTextAt(Under(bstrPath, RangeSetting(paths::kGammaCorrection)).c_str(), bstrGamma)) {
            return u"ConvertXmlToSettings failed to find current Gamma value";
        }
        double dGamma = ReadLeadingNumber(bstrGamma.m_str);

        // Hardware values count only while m_bTuneDT is off and the stream's current bit depth
        // reduction is Dynamic; otherwise the record gets the user's values as read.
        if (!m_Engine.m_bTuneDT &&
            TextIs(bstrPath, u"//" + settings_paths::CurrentOf(settings_paths::kBitDepthReductions),
                   u"Dynamic")) {
            // Here 0 stands for absent, so only a positive hardware level is folded in and a
            // missing one leaves the user's value alone.
            const int iHardwareBrightness =
                m_Store.GetIntAt(Under(bstrPath, RangeSetting(paths::kHardwareBrightness)).c_str(), 0);
            if (iHardwareBrightness > 0) {
                iBrightness = FoldHardwareLevel(iBrightness, iHardwareBrightness);
            }
            const int iHardwareContrast =
                m_Store.GetIntAt(Under(bstrPath, RangeSetting(paths::kHardwareContrast)).c_str(), 0);
            if (iHardwareContrast > 0) {
                iContrast = FoldHardwareLevel(iContrast, iHardwareContrast);
            }
            CComBSTR bstrHardwareGamma;
            if (m_Store.GetTextAt(Under(bstrPath, RangeSetting(paths::kHardwareGammaCorrection)).c_str(),
                                  bstrHardwareGamma)) {
                dGamma = FoldHardwareGamma(dGamma, ReadLeadingNumber(bstrHardwareGamma.m_str));
            }
        }
        // The defaults 255 and 0 clip nothing: BuildGammaTable changes only values above the high
        // clip or below the low clip, and no byte lies outside that range.
        const int iWhiteLevel =
            m_Store.GetIntAt(Under(bstrPath, RangeSetting(paths::kWhiteLevel)).c_str(), 255);
        const int iBlackLevel =
            m_Store.GetIntAt(Under(bstrPath, RangeSetting(paths::kBlackLevel)).c_str(), 0);

        int iRecord = GAMMA_RECORD_MONO;
        if (type == paths::kColorStream) {
            if (const WCHAR* pszMessage = ReadColorTables(bstrPath, *side.pBlock)) {
                return pszMessage;
            }
            iRecord = GAMMA_RECORD_COLOR;
        } else {
            // Gray and any other non-color stream read the same gray table element; the type
            // decides only which slot and which record receive it.
            CComBSTR bstrTable;
            if (!m_Store.GetTextAt(Under(bstrPath, ToneTable(paths::kGrayTable)).c_str(), bstrTable)) {
                return u"ParseGammaTables cannot find gray gamma table";
            }
            const bool bGray = type == paths::kGrayStream;
            BYTE* pbySlot = bGray ? side.pBlock->abyGray : side.pBlock->abyMono;
            if (!m_Engine.ParseGamma(bstrTable.m_str, pbySlot)) {
                return u"ParseGammaTables failed to parse gray gamma table";
            }
            iRecord = bGray ? GAMMA_RECORD_GRAY : GAMMA_RECORD_MONO;
        }

        GammaParamRecord& record = side.pRecords[iRecord];
        record.byBrightness = static_cast<BYTE>(iBrightness);
        record.byContrast = static_cast<BYTE>(iContrast);
        record.byLowClip = static_cast<BYTE>(iBlackLevel);
        record.byHighClip = static_cast<BYTE>(iWhiteLevel);
        record.dGamma = dGamma;
        return nullptr;
    }

    // Fills red, green and blue in that order, straight into the caller's block, and stops at the
    // first failure; if blue fails, red and green have already been replaced.
    const WCHAR* ReadColorTables(const CComBSTR& bstrPath, GammaTableBlock& block) {
        struct ColorTable {
            std::u16string strPath;
            BYTE* pbySlot;
            const WCHAR* pszMissing;
            const WCHAR* pszBad;
        };
        const ColorTable tables[] = {
            {ToneTable(paths::kRedTable), block.abyRed, u"ParseGammaTables cannot find red gamma table",
             u"ParseGammaTables failed to parse red gamma table"},
            {ToneTable(paths::kGreenTable), block.abyGreen, u"ParseGammaTables cannot find green gamma table",
             u"ParseGammaTables failed to parse green gamma table"},
            {ToneTable(paths::kBlueTable), block.abyBlue, u"ParseGammaTables cannot find blue gamma table",
             u"ParseGammaTables failed to parse blue gamma table"},
        };
        for (const ColorTable& table : tables) {
            CComBSTR bstrTable;
            if (!m_Store.GetTextAt(Under(bstrPath, table.strPath).c_str(), bstrTable)) {
                return table.pszMissing;
            }
            if (!m_Engine.ParseGamma(bstrTable.m_str, table.pbySlot)) {
                return table.pszBad;
            }
        }
        return nullptr;
    }

    bool TextIs(const CComBSTR& bstrPath, std::u16string_view relative, std::u16string_view expected) {
        CComBSTR bstrText;
        return m_Store.GetTextAt(Under(bstrPath, relative).c_str(), bstrText) &&
               BstrView(bstrText) == expected;
    }

    CScannerSettings_Eng& m_Engine;
    SettingsStore& m_Store;
};

} // namespace

bool CScannerSettings_Eng::ParseGammaTables(SettingsStore* pStore, GammaTableBlock* pFront1,
                                            GammaTableBlock* pBack1, GammaTableBlock* pFront2,
                                            GammaTableBlock* pBack2, GammaParamRecord* pFrontParams1,
                                            GammaParamRecord* pBackParams1, GammaParamRecord* pFrontParams2,
                                            GammaParamRecord* pBackParams2) {
    // The trace holds the address of bResult to report the result, so bResult is declared before
    // it and must be set before each return.
    bool bResult = false;
    CTracedCall trace(*this, u"ParseGammaTables", TraceDetail::WithData, ReturnsBool(&bResult));
    if (pStore == nullptr || pFront1 == nullptr || pBack1 == nullptr || pFront2 == nullptr ||
        pBack2 == nullptr || pFrontParams1 == nullptr || pBackParams1 == nullptr ||
        pFrontParams2 == nullptr || pBackParams2 == nullptr) {
        LogError(u"ParseGammaTables failed because of invalid parameters");
        return bResult;
    }
    // By settings set (set 1 first), then side (front first).
    const GammaOutputs outputs[2][2] = {
        {{pFront1, pFrontParams1}, {pBack1, pBackParams1}},
        {{pFront2, pFrontParams2}, {pBack2, pBackParams2}},
    };

    pStore->GoRoot();
    if (!pStore->SelectNode(OutsideStreamRequestOptions(
                                u"//" + settings_paths::ItemNamed(settings_paths::kDocumentSourceName))
                                .c_str())) {
        return bResult;
    }
    CGammaTableReader reader(*this, *pStore);
    int iSet = 0;
    do {
        CScopedStorePosition documentSource(*pStore);
        const int iPriority = pStore->GetAttributeInt(u"Priority", -1);
        // Priority 1 selects set 2, any other priority of 0 or more selects set 1, and a missing
        // or negative one keeps the alternation below. Three sources without a priority therefore
        // go to set 1, set 2 and set 1 again, the third overwriting the first.
        if (iPriority >= 0) {
            iSet = iPriority == 1 ? 1 : 0;
        }
        const SourceResult result = reader.ReadDocumentSource(outputs[iSet]);
        if (result.pszMessage != nullptr) {
            LogError(result.pszMessage);
        }
        if (result.eOutcome == SourceOutcome::Failed) {
            bResult = false;
            return bResult;
        }
        // Each round replaces the result, so the last document source decides: one that ended
        // early followed by one that parsed gives true, the reverse order false.
        bResult = result.eOutcome == SourceOutcome::Parsed;
        // The next document source fills the other set unless its priority names one.
        iSet = 1 - iSet;
    } while (pStore->GoNextMatch());
    return bResult;
}

// Hands out pointers to the tables themselves, not copies, so a later change to the member blocks
// shows through them. With any null argument it returns without writing to the others.
void CKRNScannerSettingsBase::GetGammaTable(BYTE** ppbyRed, BYTE** ppbyGreen, BYTE** ppbyBlue, WORD* pwSize,
                                            bool bFrontSide, BYTE byImgComposition) {
    CTracedCall trace(*this, u"GetGammaTable", TraceDetail::WithData, ReturnsNothing(),
                      u"ppbyRed = 0x%X, ppbyGreen = 0x%X, ppbyBlue = 0x%X, pwSize = 0x%X", LowBits(ppbyRed),
                      LowBits(ppbyGreen), LowBits(ppbyBlue), LowBits(pwSize));
    if (ppbyRed == nullptr || ppbyGreen == nullptr || ppbyBlue == nullptr || pwSize == nullptr) {
        return;
    }
    *pwSize = UsesWideGammaTables() ? kWideTableSize : kNarrowTableSize;
    GammaTableBlock* pBlock = nullptr;
    // Zero selects settings set 1, any other value set 2.
    if (m_byAlternateSet != 0) {
        pBlock = bFrontSide ? &m_FrontGamma2 : &m_BackGamma2;
    } else {
        pBlock = bFrontSide ? &m_FrontGamma1 : &m_BackGamma1;
    }
    // Composition 0 gets the mono table and 1 and 2 the gray one, each through all three pointers;
    // from 3 on, every channel has its own.
    if (byImgComposition == kCompositionBiLevel) {
        *ppbyRed = *ppbyGreen = *ppbyBlue = pBlock->abyMono;
    } else if (byImgComposition < kCompositionFirstColor) {
        *ppbyRed = *ppbyGreen = *ppbyBlue = pBlock->abyGray;
    } else {
        *ppbyRed = pBlock->abyRed;
        *ppbyGreen = pBlock->abyGreen;
        *ppbyBlue = pBlock->abyBlue;
    }
}
