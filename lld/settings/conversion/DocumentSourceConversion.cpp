// One document source: its feeding, sensor and length values go into all four windows of its
// settings set and into its source record, then its image sources are converted and the length
// rules applied.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/conversion/WindowConversion.h"
#include "lld/settings/conversion/WindowUnits.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingQuery.h"
#include "lld/settings/nvdata/DeviceValues.h"

using namespace window_bits;

namespace {

namespace paths = settings_paths;

const std::u16string kControlSheetSensor = paths::SensorItem(paths::kControlSheet);
const std::u16string kSeparationSheetSensor = paths::SensorItem(paths::kSeparationSheet);
const std::u16string kPatchCodeSensor = paths::SensorItem(paths::kPatchCode);
const std::u16string kDoubleFeedSensor = paths::ListedSensor(paths::kDoubleFeed);
const std::u16string kFoldedCornerSensor = paths::ListedSensor(paths::kFoldedCorner);
const std::u16string kIsEnabledCurrent = u"/" + paths::CurrentOf(paths::kIsEnabled);
const std::u16string kActionCurrent = u"/" + paths::CurrentOf(paths::kAction);

// Past the second image source nothing is read, so two positions are all a source needs.
constexpr int kMaxImageSources = 2;

class CDocumentSourceConversion {
public:
    CDocumentSourceConversion(CScannerSettings_Eng& engine, SettingsStore& store, std::u16string strPath,
                              WindowDescriptor& frontMain, SourceRecord& source, FeedingValues& feeding)
        : m_Engine(engine), m_Store(store), m_Reader(store, std::move(strPath)), m_Window(frontMain),
          m_Source(source), m_Feeding(feeding) {}

    // Orders 1 to 13: the values of the document source itself.
    void ConvertSourceValues(bool& bSingle);

private:
    // The current value of a setting below the source; an absent one is logged and reads as absent.
    bool Current(std::u16string_view name, std::u16string& strValue);
    bool CurrentIs(std::u16string_view name, std::u16string_view value);
    bool TextIs(const std::u16string& strSuffix, std::u16string_view value, std::u16string_view name);

    void ConvertControlSheet(bool bLong);
    void ConvertSeparationSheet(bool bLong);
    void ConvertDoubleFeed();
    void ConvertFoldedCorner();
    void ConvertPatchCode();

    CScannerSettings_Eng& m_Engine;
    SettingsStore& m_Store;
    CSettingReader m_Reader;
    WindowDescriptor& m_Window;
    SourceRecord& m_Source;
    FeedingValues& m_Feeding;
};

bool CDocumentSourceConversion::Current(std::u16string_view name, std::u16string& strValue) {
    if (m_Reader.Current(name, strValue)) {
        return true;
    }
    m_Engine.LogConversionError(u"ConvertXmlToSettings cannot find %s", std::u16string(name).c_str());
    return false;
}

bool CDocumentSourceConversion::CurrentIs(std::u16string_view name, std::u16string_view value) {
    std::u16string strValue;
    return Current(name, strValue) && strValue == value;
}

bool CDocumentSourceConversion::TextIs(const std::u16string& strSuffix, std::u16string_view value,
                                       std::u16string_view name) {
    std::u16string strValue;
    if (!m_Reader.Text(strSuffix, strValue)) {
        m_Engine.LogConversionError(u"ConvertXmlToSettings cannot find %s", std::u16string(name).c_str());
        return false;
    }
    return strValue == value;
}

void CDocumentSourceConversion::ConvertSourceValues(bool& bSingle) {
    std::u16string strMode;
    if (!m_Reader.Text(u"/" + paths::CurrentOf(paths::kOperatingModes), strMode)) {
        m_Engine.LogConversionError(u"ConvertXmlToSettings cannot find %s", paths::kOperatingModes);
    }
    bSingle = strMode == u"Single";

    m_Window.byDocumentSize = 0;
    if (CurrentIs(paths::kLongDocumentMode, u"On")) {
        m_Window.byDocumentSize |= kLongDocument;
        const int iLength = m_Reader.RangeInt(paths::kLongDocumentLength, 0);
        m_Window.dwLongDocumentLength = LengthToWindowUnits(std::max(iLength, 0));
    }
    if (CurrentIs(u"LengthDetection", u"On")) {
        m_Window.byDocumentSize |= kLengthDetection;
    }
    std::u16string strAutoFeed;
    if (Current(u"AutoFeed/IsEnabled", strAutoFeed)) {
        m_Feeding.byManualFeed = strAutoFeed == u"Off" ? 1 : 0;
        if (strAutoFeed == u"Off") {
            m_Window.bySupportedFeatures_0x3E |= kManualFeed;
        }
    } else {
        m_Feeding.byManualFeed = 0;
    }
    if (CurrentIs(paths::kExitSpeedControl, u"Off")) {
        m_Window.byMirrorImage |= kExitSpeedControlOff;
    }
    if (CurrentIs(paths::kPaperHandling, u"Fragile")) {
        m_Window.bySupportedFeatures_0x38 |= kFragilePaper;
    }
    const bool bLong = CurrentIs(paths::kLongDocumentMode, u"On");
    // Documents without staple detection simply lack the setting.
    if (m_Reader.CurrentIs(u"StaplesDetect", u"On")) {
        m_Window.bySupportedFeatures_0x29 |= kStapleDetection;
        if (bLong) {
            m_Window.byDocumentSize |= kLongDocument;
        }
    }
    ConvertControlSheet(bLong);
    ConvertSeparationSheet(bLong);
    if (TextIs(kDoubleFeedSensor + u"/" + paths::kIsEnabled, u"On", paths::kDoubleFeed)) {
        ConvertDoubleFeed();
    }
    ConvertFoldedCorner();
    ConvertPatchCode();
}

void CDocumentSourceConversion::ConvertControlSheet(bool bLong) {
    if (!TextIs(kControlSheetSensor + kIsEnabledCurrent, u"On", paths::kControlSheet) || bLong) {
        return;
    }
    m_Window.bySupportedFeatures_0x3E |= kControlSheet;
    std::u16string strAction;
    m_Reader.Text(kControlSheetSensor + kActionCurrent, strAction);
    m_Source.byExcludeControlSheet = strAction == u"ExcludeContinue" ? 1 : 0;
}

void CDocumentSourceConversion::ConvertSeparationSheet(bool bLong) {
    if (!TextIs(kSeparationSheetSensor + kIsEnabledCurrent, u"On", paths::kSeparationSheet) || bLong) {
        return;
    }
    m_Window.bySupportedFeatures_0x3E |= kSeparationSheet;
    std::u16string strAction;
    m_Reader.Text(kSeparationSheetSensor + kActionCurrent, strAction);
    if (strAction == u"IncludeStop" || strAction == u"ExcludeStop") {
        m_Window.bySupportedFeatures_0x3E |= kSeparationSheetStops;
    }
    m_Source.byExcludeSeparationSheet =
        (strAction == u"ExcludeContinue" || strAction == u"ExcludeStop") ? 1 : 0;
}

void CDocumentSourceConversion::ConvertDoubleFeed() {
    CScopedStorePosition position(m_Store);
    const std::u16string strItem = m_Reader.Path() + kDoubleFeedSensor;
    if (!m_Store.SelectNode(OutsideStreamRequestOptions(strItem).c_str())) {
        return;
    }
    m_Window.bySupportedFeatures_0x38 |= kUltrasonicDoubleFeed;
    int iSensitivity = m_Store.GetIntAt(paths::kSensitivityValue, -1);
    if (iSensitivity < 0) {
        iSensitivity = 2;
    }
    m_Window.bySupportedFeatures_0x2D =
        static_cast<BYTE>((m_Window.bySupportedFeatures_0x2D & ~0x03) | (iSensitivity & 0x03));

    CComBSTR bstrAction;
    if (m_Store.GetTextAt(paths::CurrentOf(paths::kAction).c_str(), bstrAction)) {
        if (BstrView(bstrAction) == u"Stop") {
            m_Window.bySupportedFeatures_0x29 |= kDoubleFeedStops;
        } else if (BstrView(bstrAction) == u"StopAndContinue") {
            m_Window.bySupportedFeatures_0x29 |= kDoubleFeedStops;
            m_Window.byMirrorImage |= kDoubleFeedContinue;
        }
    }

    const std::u16string strList = strItem + u"/" + paths::kDoubleFeedSensorList;
    if (!m_Store.SelectNode(OutsideStreamRequestOptions(strList).c_str())) {
        return; // without the list all three sensors are used
    }
    struct SensorBit {
        const WCHAR* pszId;
        BYTE byBit;
    };
    static constexpr SensorBit kSensors[] = {
        {u"DFDSensorLeft", kLeftSensorOff},
        {u"DFDSensorCenter", kCenterSensorOff},
        {u"DFDSensorRight", kRightSensorOff},
    };
    for (const SensorBit& sensor : kSensors) {
        const std::u16string strSensor =
            paths::Join({strList, paths::kItem}) + paths::AttributeIs(paths::kIdAttribute, sensor.pszId);
        CComBSTR bstrIsSet;
        const bool bFound = m_Store.SelectNode(OutsideStreamRequestOptions(strSensor).c_str());
        if (!bFound ||
            (m_Store.GetAttribute(paths::kIsSetAttribute, bstrIsSet) && BstrView(bstrIsSet) == u"false")) {
            m_Window.byMirrorImage |= sensor.byBit;
        }
    }
}

void CDocumentSourceConversion::ConvertFoldedCorner() {
    if (!TextIs(kFoldedCornerSensor + kIsEnabledCurrent, u"On", paths::kFoldedCorner)) {
        return;
    }
    m_Window.byMirrorImage |= kFoldedCorner;
    const int iLength = m_Reader.Int(kFoldedCornerSensor + u"/" + paths::kDogEarLengthValue, -1);
    m_Window.dwDogEarLength = LengthToWindowUnits(std::max(iLength, 0));
}

void CDocumentSourceConversion::ConvertPatchCode() {
    const bool bOn = TextIs(kPatchCodeSensor + kIsEnabledCurrent, u"On", paths::kPatchCode);
    m_Feeding.byPatchCodeDetection = bOn ? 1 : 0;
    if (!bOn) {
        return;
    }
    m_Feeding.patchCode = PatchCodeRecord{};
    m_Feeding.patchCode.byPatchCodeMode = 0x80;
    m_Feeding.patchCode.byPatchCodeThreshold =
        static_cast<BYTE>(m_Reader.Int(kPatchCodeSensor + u"/" + paths::kPatchCodeThresholdValue, -1));
    std::u16string strValue;
    BYTE byOptions = 0;
    if (m_Reader.Text(kPatchCodeSensor + u"//" + paths::CurrentOf(paths::kPatchDirection), strValue) &&
        strValue == u"Horizontal") {
        byOptions |= PATCH_CODE_HORIZONTAL;
    }
    if (m_Reader.Text(kPatchCodeSensor + u"//" + paths::CurrentOf(paths::kPatchSearch), strValue) &&
        strValue == u"Reverse") {
        byOptions |= PATCH_CODE_REVERSE_SEARCH;
    }
    m_Feeding.patchCode.byPatchCodeOptions = byOptions;
    m_Source.byExcludePatchCode =
        m_Reader.Text(kPatchCodeSensor + kActionCurrent, strValue) && strValue == u"ExcludeContinue" ? 1 : 0;
}

WindowDescriptor CopyAs(const WindowDescriptor& from, BYTE byIdentifier) {
    WindowDescriptor copy = from;
    copy.byWindowIdentifier = byIdentifier;
    return copy;
}

// Features the device cannot keep up with past a length, in all four windows.
void ApplyLengthRules(WindowDescriptor* apWindows[4]) {
    const WindowDescriptor& frontMain = *apWindows[0];
    const EngineDeviceValues values = GetDeviceValues();
    if ((values.supportInfo.bysRGB & SUPPORT_SRGB) != 0) {
        const std::int64_t llLines = WindowUnitsToLines(frontMain.dwDocumentLength, frontMain.wYRes);
        const bool bNoRotation = llLines > 5504;
        const bool bTooLong = values.wMaxLength != 0 && llLines > values.wMaxLength;
        for (int i = 0; i < 4; ++i) {
            WindowDescriptor& window = *apWindows[i];
            if (bNoRotation) {
                window.bySourceControl &= static_cast<BYTE>(~kRotation);
            }
            if (!bTooLong) {
                continue;
            }
            window.byMirrorImage &= static_cast<BYTE>(~kFoldedCorner);
            window.byGammaCorrection = kGammaDefault;
            if ((window.bySupportedFeatures_0x29 & kAutoCrop) != 0) {
                window.bySupportedFeatures_0x3E &= static_cast<BYTE>(~kAutoSize);
                window.byDocumentSize |= kLengthDetection;
            }
            window.bySupportedFeatures_0x29 &= static_cast<BYTE>(~(kAutoCrop | kSkewMode1));
            window.bySupportedFeatures_0x38 &= static_cast<BYTE>(~(kSkewMode13 | kSkewMode2OrCrop));
            window.byEnhancementFlags &= static_cast<BYTE>(~(kBackgroundRemoval | kSmoothBackground));
            window.byBlankPageMode = 0;
            window.byAutoColorMode = 0;
        }
        return;
    }
    if (WindowUnitsToMils(frontMain.dwLength) > 14000) {
        for (int i = 0; i < 4; ++i) {
            apWindows[i]->byMirrorImage &= static_cast<BYTE>(~kFoldedCorner);
            apWindows[i]->byGammaCorrection = kGammaDefault;
        }
    }
}

} // namespace

bool CScannerSettings_Eng::ConvertXmlToSettingsForDocumentSource(
    SettingsStore* pStore, WindowDescriptor* pFrontMain, WindowDescriptor* pBackMain,
    WindowDescriptor* pFrontSecond, WindowDescriptor* pBackSecond, SourceRecord* pSource,
    FeedingValues* pFeeding) {
    *pSource = SourceRecord{};
    std::u16string strPath;
    if (!CurrentNodePath(*this, *pStore, strPath)) {
        return false;
    }
    bool bSingle = false;
    CDocumentSourceConversion(*this, *pStore, strPath, *pFrontMain, *pSource, *pFeeding)
        .ConvertSourceValues(bSingle);

    // The image sources: the first, and the second when there is one.
    XmlStorePosition* apPositions[kMaxImageSources] = {nullptr, nullptr};
    int iSources = 0;
    bool bFirstIsBack = false;
    if (!pStore->SelectNode(
            OutsideStreamRequestOptions(u".//" + paths::ItemNamed(paths::kImageSourceName)).c_str())) {
        LogError(u"ConvertXmlToSettings cannot find ImageSource");
    } else {
        CComBSTR bstrType;
        bFirstIsBack = pStore->GetAttribute(u"Type", bstrType) && BstrView(bstrType) == u"Back";
        apPositions[iSources++] = pStore->SavePosition();
        if (pStore->GoNextMatch()) {
            apPositions[iSources++] = pStore->SavePosition();
        }
    }
    struct FreePositions {
        SettingsStore& store;
        XmlStorePosition** apPositions;
        ~FreePositions() {
            for (int i = 0; i < kMaxImageSources; ++i) {
                if (apPositions[i] != nullptr) {
                    store.FreePosition(apPositions[i]);
                }
            }
        }
    } freePositions{*pStore, apPositions};

    BYTE bySourceMode = SOURCE_MODE_FRONT;
    if (iSources == 2) {
        bySourceMode = SOURCE_MODE_DUPLEX;
        // Each side's windows get that side's image source, whichever the document lists first.
        if (bFirstIsBack) {
            std::swap(apPositions[0], apPositions[1]);
        }
    } else if (bFirstIsBack) {
        bySourceMode = SOURCE_MODE_BACK;
    }
    pSource->bySourceMode = bySourceMode;

    *pBackMain = CopyAs(*pFrontMain, WINDOW_ID_BACK);
    *pFrontSecond = CopyAs(*pFrontMain, WINDOW_ID_FRONT_SECOND);
    *pBackSecond = CopyAs(*pBackMain, WINDOW_ID_BACK_SECOND);

    auto convertImageSource = [&](int iSource, WindowDescriptor* pMain, WindowDescriptor* pSecond) {
        if (apPositions[iSource] == nullptr) {
            return false;
        }
        pStore->RestorePosition(apPositions[iSource]);
        return ConvertXmlToSettingsForSource(pStore, pMain, pSecond, bSingle, pFeeding);
    };
    if (iSources > 0) {
        if (bySourceMode == SOURCE_MODE_BACK) {
            if (!convertImageSource(0, pBackMain, pBackSecond)) {
                return false;
            }
            *pFrontMain = CopyAs(*pBackMain, WINDOW_ID_FRONT);
            *pFrontSecond = CopyAs(*pBackSecond, WINDOW_ID_FRONT_SECOND);
        } else {
            if (!convertImageSource(0, pFrontMain, pFrontSecond)) {
                return false;
            }
            if (iSources == 2) {
                if (!convertImageSource(1, pBackMain, pBackSecond)) {
                    return false;
                }
            } else {
                *pBackMain = CopyAs(*pFrontMain, WINDOW_ID_BACK);
                *pBackSecond = CopyAs(*pFrontSecond, WINDOW_ID_BACK_SECOND);
            }
        }
    }

    WindowDescriptor* apWindows[4] = {pFrontMain, pBackMain, pFrontSecond, pBackSecond};
    ApplyLengthRules(apWindows);
    return true;
}
