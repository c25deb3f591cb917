// Where the settings documents keep what the driver converts and the panel shows: the settings of
// the document source, its sensors, its image sources and their streams, and the hardware
// settings. The driver's conversion, the panel, the scan program and their tests address the
// documents through these, so each setting's name and place is spelled once. A setting's name is
// the element that holds it; what follows it (its current value, its range) is added by the
// helpers at the end.
#pragma once

#include <string>
#include <string_view>

namespace settings_paths {

// The items that hold settings, by their Name attribute.
inline constexpr char16_t kDocumentSourceName[] = u"DocumentSource";
inline constexpr char16_t kImageSourceName[] = u"ImageSource";
inline constexpr char16_t kStreamName[] = u"Stream";
inline constexpr char16_t kSensorName[] = u"Sensor";

// The document source: the feeder, its settings.
inline constexpr char16_t kFeeder[] = u"DocumentSources/List/Item[@Type='ADF']";
inline constexpr char16_t kOperatingModes[] = u"OperatingModes";
inline constexpr char16_t kLongDocumentMode[] = u"LongDocumentMode";
inline constexpr char16_t kLongDocumentLength[] = u"LongDocumentModeLen";
inline constexpr char16_t kLongLength[] = u"LongLengthEnabled";
inline constexpr char16_t kExitSpeedControl[] = u"ExitSpeedControl";
inline constexpr char16_t kPaperHandling[] = u"PaperHandling";
inline constexpr char16_t kSkewMode[] = u"SkewMode";

// The sensors of a document source, by their Type attribute.
inline constexpr char16_t kDoubleFeed[] = u"DFD";
inline constexpr char16_t kFoldedCorner[] = u"DogEar";
inline constexpr char16_t kControlSheet[] = u"ControlSheet";
inline constexpr char16_t kSeparationSheet[] = u"SeparationSheet";
inline constexpr char16_t kPatchCode[] = u"PatchCode";
inline constexpr char16_t kPaperPresent[] = u"Media";

// The settings below a sensor item, relative to it.
inline constexpr char16_t kIsEnabled[] = u"IsEnabled";
inline constexpr char16_t kAction[] = u"Action";
inline constexpr char16_t kSensitivityValue[] = u"Sensitivities/Range/Value"; // double feed
inline constexpr char16_t kDoubleFeedSensorList[] = u"DFDsensors/List";       // double feed
inline constexpr char16_t kDogEarLengthValue[] = u"DogEarLength/Range/Value"; // folded corner
inline constexpr char16_t kPatchCodeThresholdValue[] = u"PatchCodeThreshold/Range/Value";
inline constexpr char16_t kPatchDirection[] = u"PatchDirection";
inline constexpr char16_t kPatchSearch[] = u"PatchSearch";

// The settings of an image source (one side).
inline constexpr char16_t kAutoColor[] = u"AutoColor";
inline constexpr char16_t kAutoColorRatio[] = u"AutoColorRatio";
inline constexpr char16_t kDiscardBlankPages[] = u"DiscardBlankPages";
inline constexpr char16_t kBlankPageThreshold[] = u"BlankPageThreshold";
inline constexpr char16_t kAutoCrop[] = u"AutoCrop";
inline constexpr char16_t kStraighten[] = u"Straighten";
inline constexpr char16_t kRotations[] = u"Rotations";
inline constexpr char16_t kAlternateSides[] = u"AlternateSides";

// The settings of a stream, and the image-quality settings below it.
inline constexpr char16_t kResolutions[] = u"Resolutions";
inline constexpr char16_t kFrame[] = u"Frame";
inline constexpr char16_t kFrameLength[] = u"Frame/Length";
inline constexpr char16_t kJpegTransfer[] = u"JPEGTransfer";
inline constexpr char16_t kImageQuality[] = u"ImageQuality";
inline constexpr char16_t kFilters[] = u"Filters";
inline constexpr char16_t kWhiteFromPaper[] = u"WhiteFromPaper";
inline constexpr char16_t kAutoBrightness[] = u"AutoBrightness";
inline constexpr char16_t kBackgroundRemoval[] = u"BackgroundRemoval";
inline constexpr char16_t kSmoothBackground[] = u"SmoothBackground";
inline constexpr char16_t kImageEmphasis[] = u"ImageEmphasis";
inline constexpr char16_t kDespeckle[] = u"Despeckle";
inline constexpr char16_t kBitDepthReductions[] = u"BitDepthReductions";
inline constexpr char16_t kTextBrightness[] = u"AutoSeparationCharBrightness";
inline constexpr char16_t kDynamicThresholdSensitivity[] = u"DynamicThresholdSensitivity";
inline constexpr char16_t kSmoothLine[] = u"SmoothLine";
// Below kSmoothLine.
inline constexpr char16_t kSmoothLinePattern[] = u"SmoothLinePattern";
inline constexpr char16_t kSmoothLinePixelType[] = u"SmoothLinePixelType";

// What a client asks of a stream, copied whole and never read as settings.
inline constexpr char16_t kStreamRequestOption[] = u"KeenixStreamRequestOption";

// The hardware settings: the power time-outs the panel sets and the driver applies.
inline constexpr char16_t kHardwareSettings[] = u"HardwareSettings";
inline constexpr char16_t kSleepTimeout[] = u"SleepTimeout";
inline constexpr char16_t kOffTimeout[] = u"OffTimeout";

// Below an enumerated setting: its current value, and its list of choices; below a number: its value.
inline constexpr char16_t kCurrentValue[] = u"/Enum/Value[@IsCurrent=\"true\"]";
inline constexpr char16_t kChoices[] = u"/Enum";
inline constexpr char16_t kRangeValue[] = u"/Range/Value";

// The path anywhere below the document root.
inline std::u16string Anywhere(std::u16string_view path) {
    return u"/.//" + std::u16string(path);
}

// An item of the given name: "Item[@Name=\"name\"]".
inline std::u16string ItemNamed(std::u16string_view name) {
    return u"Item[@Name=\"" + std::u16string(name) + u"\"]";
}

// The current value of an enumerated setting.
inline std::u16string CurrentOf(std::u16string_view setting) {
    return std::u16string(setting) + kCurrentValue;
}

// The value of a number setting.
inline std::u16string RangeValueOf(std::u16string_view setting) {
    return std::u16string(setting) + kRangeValue;
}

// Below an enumerated setting: the choice of the given text.
inline std::u16string EnumValue(std::u16string_view value) {
    return u"/Enum/Value[.=\"" + std::u16string(value) + u"\"]";
}

// A sensor item anywhere below the context, by its type.
inline std::u16string SensorItem(std::u16string_view type) {
    return u"/.//" + ItemNamed(kSensorName) + u"[@Type=\"" + std::u16string(type) + u"\"]";
}

// A sensor of a source's sensor list below the context, by its type.
inline std::u16string ListedSensor(std::u16string_view type) {
    return u"//Sensors/List/Item[@Type=\"" + std::u16string(type) + u"\"]";
}

// A setting below a sensor item: SensorItem(type) + "/" + setting.
inline std::u16string SensorSetting(std::u16string_view type, std::u16string_view setting) {
    return SensorItem(type) + u"/" + std::u16string(setting);
}

} // namespace settings_paths
