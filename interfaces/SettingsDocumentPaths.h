// Where the settings documents keep what the driver converts and the panel shows: the settings of
// the document source, its sensors, its image sources and their streams, and the hardware
// settings. The driver's conversion, the panel, the scan program and their tests address the
// documents through these, so each setting's name and place is spelled once. A setting's name is
// the element that holds it; what follows it (its current value, its range) and the predicates
// that pick items (their type, the one in use) are added by the helpers at the end.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace settings_paths {

// The document element.
inline constexpr char16_t kRoot[] = u"/Scanner";

// The items that hold settings, by their Name attribute.
inline constexpr char16_t kDocumentSourceName[] = u"DocumentSource";
inline constexpr char16_t kImageSourceName[] = u"ImageSource";
inline constexpr char16_t kStreamName[] = u"Stream";
inline constexpr char16_t kSensorName[] = u"Sensor";

// The attributes that tell the items apart and mark the ones in use.
inline constexpr char16_t kNameAttribute[] = u"Name";
inline constexpr char16_t kTypeAttribute[] = u"Type";
inline constexpr char16_t kIdAttribute[] = u"ID";
inline constexpr char16_t kIsSetAttribute[] = u"IsSet";
inline constexpr char16_t kIsCurrentAttribute[] = u"IsCurrent";   // of an enumerated setting's value
inline constexpr char16_t kIsSelectedAttribute[] = u"IsSelected"; // the item a host chose
inline constexpr char16_t kExcludedAttribute[] = u"Excluded";     // of a value the panel clears
inline constexpr char16_t kDependsOnValueAttribute[] = u"DependsOnValue";
// The marks the description gives: the value in use and the item in use until a client chooses.
inline constexpr char16_t kIsDefaultAttribute[] = u"IsDefault";
inline constexpr char16_t kIsSetByDefaultAttribute[] = u"IsSetByDefault";
// The bounds and the step of a number's value.
inline constexpr char16_t kMinimumAttribute[] = u"Minimum";
inline constexpr char16_t kMaximumAttribute[] = u"Maximum";
inline constexpr char16_t kStepAttribute[] = u"Step";
inline constexpr char16_t kDefaultAttribute[] = u"Default"; // a number's value until a client sets one
// Items a module of the host adds, and the items a setup keeps whatever is current.
inline constexpr char16_t kModuleIdAttribute[] = u"ModuleID";
inline constexpr char16_t kUsageAttribute[] = u"Usage";
inline constexpr char16_t kSetupUsage[] = u"Setup";
inline constexpr char16_t kTrue[] = u"true";
inline constexpr char16_t kFalse[] = u"false";

// The kinds of settings, by the element below the setting's name that holds them: a choice of
// values, a list of items, a number; and a value of a choice or a number.
inline constexpr char16_t kEnum[] = u"Enum";
inline constexpr char16_t kList[] = u"List";
inline constexpr char16_t kRange[] = u"Range";
inline constexpr char16_t kValue[] = u"Value";

// The lists that hold them, an Item a member; the document sources' list is the root's.
inline constexpr char16_t kDocumentSourceList[] = u"DocumentSources/List";
inline constexpr char16_t kImageSources[] = u"ImageSources";
inline const std::u16string kImageSourceList = std::u16string(kImageSources) + u"/" + kList;
inline constexpr char16_t kStreamList[] = u"Streams/List";
inline constexpr char16_t kSensors[] = u"Sensors";
inline constexpr char16_t kItem[] = u"Item";
// How the document sources are used together, and its choices.
inline constexpr char16_t kDocumentSourceModes[] = u"DocumentSourceModes";
inline constexpr char16_t kSingleSourceMode[] = u"SingleSource";
inline constexpr char16_t kFixedMultiSourceMode[] = u"FixedMultiSource";

// The types of items. The document sources: the feeder is this scanner's one, the others the
// settings reset removes where a document has them.
inline constexpr char16_t kFeederType[] = u"ADF";
inline constexpr char16_t kFlatbedType[] = u"Flatbed";
inline constexpr char16_t kTrayType[] = u"Tray";
// An image source's side; a stream's kind of image.
inline constexpr char16_t kFrontSource[] = u"Front";
inline constexpr char16_t kBackSource[] = u"Back";
inline constexpr char16_t kMonoStream[] = u"Mono";
inline constexpr char16_t kGrayStream[] = u"Gray";
inline constexpr char16_t kColorStream[] = u"Color";

// The settings of the document source (the feeder is below, with the helpers that make it).
inline constexpr char16_t kOperatingModes[] = u"OperatingModes";
inline constexpr char16_t kLongDocumentMode[] = u"LongDocumentMode";
inline constexpr char16_t kLongDocumentLength[] = u"LongDocumentModeLen";
inline constexpr char16_t kLongLength[] = u"LongLengthEnabled";
inline constexpr char16_t kExitSpeedControl[] = u"ExitSpeedControl";
inline constexpr char16_t kPaperHandling[] = u"PaperHandling";
inline constexpr char16_t kSkewMode[] = u"SkewMode";
// What the document source can scan, below it: the width and the length of the largest page, the
// length in lines at a resolution when a long page is on and the longest long page, the smallest
// page; in thousandths of an inch but the lines. With kWidth and kLength below.
inline constexpr char16_t kLimits[] = u"Limits";
inline constexpr char16_t kLongLengthLines[] = u"LongLengthLines";
inline constexpr char16_t kLongLengthLimit[] = u"LongLength";
inline constexpr char16_t kMinWidth[] = u"MinWidth";
inline constexpr char16_t kMinLength[] = u"MinLength";
// The limit the device's lines per page take when it has one (its items' text, 0 until known),
// and the attribute that marks a maximum length the same way.
inline constexpr char16_t kMaxLinesLimit[] = u"MaxLinesLimit";
inline constexpr char16_t kMaxLenAttribute[] = u"MaxLen";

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
inline constexpr char16_t kPatchCodeType[] = u"PatchCodeType"; // an item's Name below the patch code

// The settings of an image source (one side).
inline constexpr char16_t kAutoColor[] = u"AutoColor";
inline constexpr char16_t kAutoColorRatio[] = u"AutoColorRatio";
inline constexpr char16_t kDiscardBlankPages[] = u"DiscardBlankPages";
inline constexpr char16_t kBlankPageThreshold[] = u"BlankPageThreshold";
inline constexpr char16_t kAutoCrop[] = u"AutoCrop";
inline constexpr char16_t kStraighten[] = u"Straighten";
inline constexpr char16_t kRotations[] = u"Rotations";
inline constexpr char16_t kAlternateSides[] = u"AlternateSides";
// The fill behind a side's page, an attribute of its item the driver sets from the device.
inline constexpr char16_t kBackgroundAttribute[] = u"Background";

// The settings of a stream, and the image-quality settings below it.
inline constexpr char16_t kResolutions[] = u"Resolutions";
inline constexpr char16_t kFrame[] = u"Frame";
// The frame's edges below it, each with an over-scan mark of one of three values.
inline constexpr char16_t kTop[] = u"Top";
inline constexpr char16_t kLeft[] = u"Left";
inline constexpr char16_t kWidth[] = u"Width";
inline constexpr char16_t kLength[] = u"Length";
inline constexpr char16_t kOverScanAttribute[] = u"OverScan";
inline constexpr char16_t kOverScanOff[] = u"Off";
inline constexpr char16_t kOverScanOn[] = u"On";
inline constexpr char16_t kOverScanAuto[] = u"Auto";
inline const std::u16string kFrameWidth = std::u16string(kFrame) + u"/" + kWidth;
inline const std::u16string kFrameLength = std::u16string(kFrame) + u"/" + kLength;
inline constexpr char16_t kImageQuality[] = u"ImageQuality";
inline constexpr char16_t kFilters[] = u"Filters";
inline constexpr char16_t kNoFilter[] = u"None"; // a choice of kFilters
inline constexpr char16_t kWhiteFromPaper[] = u"WhiteFromPaper";
inline constexpr char16_t kAutoBrightness[] = u"AutoBrightness";
inline constexpr char16_t kBackgroundRemoval[] = u"BackgroundRemoval";
inline constexpr char16_t kSmoothBackground[] = u"SmoothBackground";
inline constexpr char16_t kImageEmphasis[] = u"ImageEmphasis";
inline constexpr char16_t kDespeckle[] = u"Despeckle";
inline constexpr char16_t kBitDepthReductions[] = u"BitDepthReductions";
inline constexpr char16_t kThresholdReduction[] = u"Threshold"; // a choice of kBitDepthReductions
inline constexpr char16_t kTextBrightness[] = u"AutoSeparationCharBrightness";
inline constexpr char16_t kDynamicThresholdSensitivity[] = u"DynamicThresholdSensitivity";
inline constexpr char16_t kSmoothLine[] = u"SmoothLine";
// The tone of a stream's images, below kImageQuality: its levels, and the hardware's own that
// dynamic thresholding folds in.
inline constexpr char16_t kBrightness[] = u"Brightness";
inline constexpr char16_t kContrast[] = u"Contrast";
inline constexpr char16_t kGammaCorrection[] = u"GammaCorrection";
inline constexpr char16_t kWhiteLevel[] = u"WhiteLevel";
inline constexpr char16_t kBlackLevel[] = u"BlackLevel";
inline constexpr char16_t kHardwareBrightness[] = u"DT_HW_Brightness";
inline constexpr char16_t kHardwareContrast[] = u"DT_HW_Contrast";
inline constexpr char16_t kHardwareGammaCorrection[] = u"DT_HW_GammaCorrection";
// The tone tables, one a channel: gray for a mono or gray stream, red, green and blue for colour.
inline constexpr char16_t kToneTables[] = u"Gamma/EightBit";
inline constexpr char16_t kGrayTable[] = u"Gray";
inline constexpr char16_t kRedTable[] = u"Red";
inline constexpr char16_t kGreenTable[] = u"Green";
inline constexpr char16_t kBlueTable[] = u"Blue";
// Below kSmoothLine.
inline constexpr char16_t kSmoothLinePattern[] = u"SmoothLinePattern";
inline constexpr char16_t kSmoothLinePixelType[] = u"SmoothLinePixelType";

// The format of a stream's images, below it, and its settings.
inline constexpr char16_t kFormat[] = u"Format";
inline constexpr char16_t kJpegTransfer[] = u"JPEGTransfer";
inline constexpr char16_t kPixels[] = u"Pixels";
inline constexpr char16_t kPixelsJpeg[] = u"PixelsJPG"; // the pixels of a JPEG transfer
inline constexpr char16_t kInterleaves[] = u"Interleaves";
inline constexpr char16_t kAlignments[] = u"Alignments";
inline constexpr char16_t kLineOrders[] = u"LineOrders";
inline constexpr char16_t kPixelOrders[] = u"PixelOrders";
inline constexpr char16_t kPixelGenders[] = u"PixelGenders";
inline constexpr char16_t kBitOrders[] = u"BitOrders";

// What a client asks of a stream, copied whole and never read as settings.
inline constexpr char16_t kStreamRequestOption[] = u"KeenixStreamRequestOption";

// The feeder's lamp, an item of its controls that the panel switches to put the scanner to sleep
// and wake it.
inline constexpr char16_t kLampControlId[] = u"Lamp1";

// The colour matrix of a stream, below kImageQuality.
inline constexpr char16_t kColorMatrix[] = u"Matrix/TwelveBitMatrix";

// The settings of the scanner itself, below the root: whether a WIA host drives it, and the units
// its panel shows lengths in.
inline constexpr char16_t kWia[] = u"WIA";
inline constexpr char16_t kUiUnits[] = u"UiUnits";

// The hardware settings: the power time-outs the panel sets and the driver applies.
inline constexpr char16_t kHardwareSettings[] = u"HardwareSettings";
inline constexpr char16_t kSleepTimeout[] = u"SleepTimeout";
inline constexpr char16_t kOffTimeout[] = u"OffTimeout";
// The firmware the scanner runs and the one the driver brings, and whether it may be updated.
inline constexpr char16_t kFirmwareVersion[] = u"FirmwareVersion";
inline constexpr char16_t kDefaultFirmwareVersion[] = u"DefaultFirmwareVersion";
inline constexpr char16_t kCanUpdateFirmware[] = u"CanUpdateFirmware";

// Settings this model's documents do not hold, which the driver still validates and converts and
// the panel still probes when a client's document brings them: another model's imprinter, the
// eject direction of a document source with a tray, and the panel's switch for automatic transfer.
// Kept apart so that the documents' test can claim every setting above is in them.
inline constexpr char16_t kImprinterName[] = u"Imprinter";       // an item's Name
inline constexpr char16_t kTopImprinterId[] = u"TopBefore";      // the front imprinter's item ID
inline constexpr char16_t kBottomImprinterId[] = u"BottomAfter"; // the back imprinter's item ID
inline constexpr char16_t kPatch4Id[] = u"Patch4"; // a kPatchCodeType item an imprinter's font may lack
inline constexpr char16_t kFontRotations[] = u"FontRotations";
inline constexpr char16_t kFontType[] = u"FontType";
inline constexpr char16_t kResetValue[] = u"ResetValue";
inline constexpr char16_t kCounterDigits[] = u"CounterDigits";
inline constexpr char16_t kTopOffset[] = u"TopOffset";
inline constexpr char16_t kCounterStart[] = u"CounterStart";
inline constexpr char16_t kLevel2CounterStart[] = u"Level2CounterStart";
inline constexpr char16_t kLevel3CounterStart[] = u"Level3CounterStart";
inline constexpr char16_t kCounterStep[] = u"CounterStep";
inline constexpr char16_t kPrinterEscString[] = u"PrinterEscString"; // the imprinted text's template
inline constexpr char16_t kEjectDirection[] = u"EjectDirection";
inline constexpr char16_t kEjectToFront[] = u"Front";
inline constexpr char16_t kEjectToBack[] = u"Back";
inline constexpr char16_t kFeederSourceType[] = u"Feeder"; // the feeder's Type beside a tray
inline constexpr char16_t kTrayId[] = u"Tray";             // the tray's ID
inline constexpr char16_t kAutoTransferDisabled[] = u"AutoTransferDisabled";

// Below an enumerated setting: its current value, and its list of choices; below a number: its value.
inline constexpr char16_t kCurrentValue[] = u"/Enum/Value[@IsCurrent=\"true\"]";
inline constexpr char16_t kChoices[] = u"/Enum";
inline constexpr char16_t kEachChoice[] = u"/Enum/Value";
inline constexpr char16_t kRangeValue[] = u"/Range/Value";

// The steps joined into one path: "a/b/c".
inline std::u16string Join(std::initializer_list<std::u16string_view> steps) {
    std::u16string path;
    for (std::u16string_view step : steps) {
        if (!path.empty()) {
            path += u'/';
        }
        path += step;
    }
    return path;
}

// A predicate on an attribute: "[@attribute=\"value\"]", or in single quotes for the queries
// written in them.
inline std::u16string AttributeIs(std::u16string_view attribute, std::u16string_view value,
                                  char16_t quote = u'"') {
    return u"[@" + std::u16string(attribute) + u"=" + quote + std::u16string(value) + quote + u"]";
}

// An item of the given type: "[@Type=\"type\"]".
inline std::u16string TypeIs(std::u16string_view type, char16_t quote = u'"') {
    return AttributeIs(kTypeAttribute, type, quote);
}

// An item that has the attribute at all: "[@attribute]".
inline std::u16string HasAttribute(std::u16string_view attribute) {
    return u"[@" + std::u16string(attribute) + u"]";
}

// An item that has a type at all: "[@Type]".
inline std::u16string HasType() {
    return HasAttribute(kTypeAttribute);
}

// A predicate on several attributes at once, each of its value:
// "[@first='value' and @second='value']", or in double quotes.
inline std::u16string
AttributesAre(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> tests,
              char16_t quote = u'\'') {
    std::u16string predicate = u"[";
    for (const auto& [attribute, value] : tests) {
        if (predicate.size() > 1) {
            predicate += u" and ";
        }
        predicate += u"@" + std::u16string(attribute) + u"=" + quote + std::u16string(value) + quote;
    }
    return predicate + u"]";
}

// An item in use: "[@IsSet=\"true\"]".
inline std::u16string IsSet(char16_t quote = u'"') {
    return AttributeIs(kIsSetAttribute, kTrue, quote);
}

// An item the host chose: "[@IsSelected=\"true\"]".
inline std::u16string IsSelected(char16_t quote = u'"') {
    return AttributeIs(kIsSelectedAttribute, kTrue, quote);
}

// A value in use: "[@IsCurrent=\"true\"]".
inline std::u16string IsCurrent(char16_t quote = u'"') {
    return AttributeIs(kIsCurrentAttribute, kTrue, quote);
}

// A node of the given text: "[.=\"text\"]".
inline std::u16string TextIs(std::u16string_view text, char16_t quote = u'"') {
    return u"[.=" + (quote + std::u16string(text)) + quote + u"]";
}

// A node of any other text: "[. !='text']".
inline std::u16string TextIsNot(std::u16string_view text, char16_t quote = u'\'') {
    return u"[. !=" + (quote + std::u16string(text)) + quote + u"]";
}

// An item of the given ID, written as an XPath literal (its quotes included): "[@ID=literal]".
inline std::u16string IdIs(std::u16string_view literal) {
    return u"[@" + std::u16string(kIdAttribute) + u"=" + std::u16string(literal) + u"]";
}

// The path anywhere below the document root.
inline std::u16string Anywhere(std::u16string_view path) {
    return u"/.//" + std::u16string(path);
}

// Every element of the document that the step selects, in document order, as "/.//" + step does
// when the step's predicates do not count positions; libxml2 answers "/.//" or "//" with a
// predicate by first collecting every node and each one's children, "/descendant::" at a third of
// the cost.
inline std::u16string Descendant(std::u16string_view step) {
    return u"/descendant::" + std::u16string(step);
}

// Every match of the path in the document, the context's wherever it stands: "//path".
inline std::u16string Everywhere(std::u16string_view path) {
    return u"//" + std::u16string(path);
}

// An item of the given name: "Item[@Name=\"name\"]".
inline std::u16string ItemNamed(std::u16string_view name, char16_t quote = u'"') {
    return kItem + AttributeIs(kNameAttribute, name, quote);
}

// The feeder, the document source the documents describe, in the list of the root.
inline const std::u16string kFeeder =
    std::u16string(kDocumentSourceList) + u"/" + kItem + TypeIs(kFeederType, u'\'');

// The start of a list member's ID step in a node path: "DocumentSources/List/Item[@ID=".
inline std::u16string ListItemIdStart(std::u16string_view list) {
    return std::u16string(list) + u"/" + kItem + u"[@" + kIdAttribute + u"=";
}

// The current value of an enumerated setting: setting + kCurrentValue, or in single quotes.
inline std::u16string CurrentOf(std::u16string_view setting, char16_t quote = u'"') {
    return std::u16string(setting) + kEachChoice + IsCurrent(quote);
}

// The list of choices of an enumerated setting: setting + kChoices.
inline std::u16string ChoicesOf(std::u16string_view setting) {
    return std::u16string(setting) + kChoices;
}

// The value of a number setting.
inline std::u16string RangeValueOf(std::u16string_view setting) {
    return std::u16string(setting) + kRangeValue;
}

// Below an enumerated setting: the choice of the given text.
inline std::u16string EnumValue(std::u16string_view value, char16_t quote = u'"') {
    return kEachChoice + TextIs(value, quote);
}

// Below an enumerated setting: every choice of another text.
inline std::u16string EnumValueOtherThan(std::u16string_view value, char16_t quote = u'\'') {
    return kEachChoice + TextIsNot(value, quote);
}

// A sensor item anywhere below the context, by its type.
inline std::u16string SensorItem(std::u16string_view type) {
    return u"/.//" + ItemNamed(kSensorName) + TypeIs(type);
}

// A sensor of a source's sensor list below the context, by its type.
inline std::u16string ListedSensor(std::u16string_view type) {
    return u"//" + std::u16string(kSensors) + u"/" + kList + u"/" + kItem + TypeIs(type);
}

// A setting below a sensor item: SensorItem(type) + "/" + setting.
inline std::u16string SensorSetting(std::u16string_view type, std::u16string_view setting) {
    return SensorItem(type) + u"/" + std::u16string(setting);
}

// The lamp control, by its ID anywhere: "//Item[@ID=\"Lamp1\"]".
inline std::u16string LampControl() {
    return Everywhere(kItem) + AttributeIs(kIdAttribute, kLampControlId);
}

// Two choice lists the panel counts to show a control as fixed (one choice), which no document
// holds: the exit speed has no IsEnabled below it, and there is no ScanSpeed. Each counts none, so
// the document-handling page never fixes those two controls.
inline constexpr char16_t kScanSpeed[] = u"ScanSpeed";
inline std::u16string AbsentExitSpeedSwitch() {
    return Anywhere(Join({kExitSpeedControl, kIsEnabled})) + kChoices;
}
inline std::u16string AbsentScanSpeedSwitch() {
    return Anywhere(Join({kScanSpeed, kIsEnabled})) + kChoices;
}

} // namespace settings_paths
