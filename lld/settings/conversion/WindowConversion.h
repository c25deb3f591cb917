// The conversion of the current settings into the SET WINDOW descriptors and the per-source values:
// what the steps of CScannerSettings_Eng::ConvertXmlToSettings share. The steps write into work
// records only; ConvertXmlToSettings puts them in force when every step has succeeded, so the
// descriptors, the source records, the patch-code record and the feeding flags always agree.
#pragma once

#include <string>
#include <string_view>

#include "lld/device/records/WindowRecords.h"
#include "lld/settings/model/EngineSettings.h"
#include "platform/winapi/types.h"

// The values that steer the feeding and the patch-code reader, as converted so far.
struct FeedingValues {
    PatchCodeRecord patchCode{};
    BYTE byPatchCodeDetection = 0;
    BYTE byManualFeed = 0;
};

// Bits of the descriptor bytes the conversion sets.
namespace window_bits {
// bySupportedFeatures_0x29
constexpr BYTE kDoubleFeedStops = 0x01;
constexpr BYTE kAutoCrop = 0x08;
constexpr BYTE kSkewMode1 = 0x10;
constexpr BYTE kStapleDetection = 0x40;
// byMirrorImage
constexpr BYTE kMirror = 0x80;
constexpr BYTE kExitSpeedControlOff = 0x20;
constexpr BYTE kFoldedCorner = 0x10;
constexpr BYTE kDoubleFeedContinue = 0x08;
constexpr BYTE kLeftSensorOff = 0x04;
constexpr BYTE kCenterSensorOff = 0x02;
constexpr BYTE kRightSensorOff = 0x01;
// byDocumentSize
constexpr BYTE kLongDocument = 0x20;
constexpr BYTE kLengthDetection = 0x40;
// bySupportedFeatures_0x38
constexpr BYTE kFragilePaper = 0x02;
constexpr BYTE kUltrasonicDoubleFeed = 0x10;
constexpr BYTE kSkewMode13 = 0x20;
constexpr BYTE kSkewMode2OrCrop = 0x40;
// bySupportedFeatures_0x3E
constexpr BYTE kControlSheet = 0x02;
constexpr BYTE kSeparationSheetStops = 0x04;
constexpr BYTE kSeparationSheet = 0x08;
constexpr BYTE kAutoSize = 0x30;
constexpr BYTE kManualFeed = 0x40;
// byEnhancementFlags
constexpr BYTE kBackgroundRemoval = 0x40;
constexpr BYTE kSmoothBackground = 0x80;
// bySourceControl
constexpr BYTE kSourceControlBase = 0x01;
constexpr BYTE kRotation = 0xC0;
// byGammaCorrection
constexpr BYTE kGammaDefault = 0x80;
// bySupportedFeatures_0x2E
constexpr BYTE kSrgbCorrection = 0x01;
} // namespace window_bits

// Reads the settings below one node of the current-settings text, by the node's absolute path.
class CSettingReader {
public:
    CSettingReader(SettingsStore& store, std::u16string strPath)
        : m_Store(store), m_strPath(std::move(strPath)) {}

    const std::u16string& Path() const { return m_strPath; }

    // The text at the path followed by the suffix.
    bool Text(std::u16string_view suffix, std::u16string& strOut);
    bool Has(std::u16string_view suffix);
    int Int(std::u16string_view suffix, int iDefault);

    // The current Enum value of a setting anywhere below the node.
    bool Current(std::u16string_view name, std::u16string& strOut);
    bool CurrentIs(std::u16string_view name, std::u16string_view value);
    int CurrentInt(std::u16string_view name, int iDefault);
    // The Range value of a setting anywhere below the node.
    bool HasRange(std::u16string_view name);
    int RangeInt(std::u16string_view name, int iDefault);

private:
    SettingsStore& m_Store;
    std::u16string m_strPath;
};

// The absolute path of the store's current node; false when it cannot be written.
bool CurrentNodePath(CScannerSettings_Eng& engine, SettingsStore& store, std::u16string& strPath);

// Whether the device takes the full descriptor, with its enhancement part.
bool DeviceHasSrgb();

// What one image source's conversion shares with its streams.
struct ImageSourceContext {
    bool bSingle = false;
    bool bLong = false;
    bool bBack = false;
    bool bAutoCrop = false;
    // Length detection was off before automatic crop turned it on.
    bool bLengthDetectionWasOff = false;
    FeedingValues* pFeeding = nullptr;
};

enum class StreamOutcome {
    Converted,
    // The stream's remaining values are left out; the conversion goes on.
    Ended,
    Failed,
};

// One selected stream (the store's current node) into the target descriptor.
StreamOutcome ConvertStream(CScannerSettings_Eng& engine, SettingsStore& store,
                            const ImageSourceContext& context, WindowDescriptor& target);
