// Where the settings documents keep what the driver converts and the panel shows: the sensor items
// of a document source and the settings below them. The driver's conversion, the panel and their
// tests address the document through these, so a path is spelled once.
#pragma once

#include <string>
#include <string_view>

namespace settings_paths {

// The sensors of a document source, by their Type attribute.
inline constexpr char16_t kDoubleFeed[] = u"DFD";
inline constexpr char16_t kFoldedCorner[] = u"DogEar";
inline constexpr char16_t kControlSheet[] = u"ControlSheet";
inline constexpr char16_t kSeparationSheet[] = u"SeparationSheet";
inline constexpr char16_t kPatchCode[] = u"PatchCode";

// The settings below a sensor item, relative to it.
inline constexpr char16_t kIsEnabled[] = u"IsEnabled";
inline constexpr char16_t kAction[] = u"Action";
inline constexpr char16_t kSensitivityValue[] = u"Sensitivities/Range/Value"; // double feed
inline constexpr char16_t kDoubleFeedSensorList[] = u"DFDsensors/List";       // double feed
inline constexpr char16_t kDogEarLengthValue[] = u"DogEarLength/Range/Value"; // folded corner
inline constexpr char16_t kPatchCodeThresholdValue[] = u"PatchCodeThreshold/Range/Value";
inline constexpr char16_t kPatchDirection[] = u"PatchDirection";
inline constexpr char16_t kPatchSearch[] = u"PatchSearch";

// Below an enumerated setting: its current value, and its list of choices.
inline constexpr char16_t kCurrentValue[] = u"/Enum/Value[@IsCurrent=\"true\"]";
inline constexpr char16_t kChoices[] = u"/Enum";

// The current value of an enumerated setting.
inline std::u16string CurrentOf(std::u16string_view setting) {
    return std::u16string(setting) + kCurrentValue;
}

// Below an enumerated setting: the choice of the given text.
inline std::u16string EnumValue(std::u16string_view value) {
    return u"/Enum/Value[.=\"" + std::u16string(value) + u"\"]";
}

// A sensor item anywhere below the context, by its type.
inline std::u16string SensorItem(std::u16string_view type) {
    return u"/.//Item[@Name=\"Sensor\"][@Type=\"" + std::u16string(type) + u"\"]";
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
