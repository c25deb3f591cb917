// The element trees of the two supported-settings documents, built from small makers of named, enumerated,
// ranged and listed settings.
#include "lld/settings/documents/SupportedSettings.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace settings_documents {
namespace {

using Element = SettingsElement;
using Names = std::initializer_list<const char*>;

// Every image-processing setting that belongs to the outside module names the same module.
constexpr char kModuleId[] = "6A3F2C71-0B9D-4E58-A1C4-93D7E5B20F86";

// The other makers start from this one. They return elements by value, and a tree grows by moving
// finished subtrees into their parent's children.
Element Named(const char* name) {
    Element element;
    element.name = name;
    return element;
}

Element Plain(const char* name, std::string text) {
    Element element = Named(name);
    element.text = std::move(text);
    return element;
}

// An enumeration; the value written with a trailing '*' is current and default.
Element Enum(const char* name, Names values) {
    Element setting = Named(name);
    // Add returns a reference to the stored child. It points into the children vector, so it holds
    // only until the next Add to the same parent.
    Element& list = setting.Add(Named("Enum"));
    for (std::string value : values) {
        Element& entry = list.Add(Named("Value"));
        // The star is a mark for this function and never reaches the document: "300*" gives the
        // text 300 with both attributes, while "200" gives the text alone. The empty check comes
        // first because back() on an empty string is undefined.
        if (!value.empty() && value.back() == '*') {
            value.pop_back();
            entry.Set("IsCurrent", "true").Set("IsDefault", "true");
        }
        entry.text = value;
    }
    return setting;
}

// A number; its current value is the default unless given.
Element Range(const char* name, const char* minimum, const char* maximum, const char* step, const char* def,
              const char* current = nullptr) {
    Element setting = Named(name);
    // Each Add returns the child just stored, so the chain ends at the inner element of
    // name/Range/Value, which takes the limits and the text.
    Element& value = setting.Add(Named("Range")).Add(Named("Value"));
    value.Set("Minimum", minimum).Set("Maximum", maximum).Set("Step", step).Set("Default", def);
    // The current value is the element's text and the default an attribute, so the two can differ.
    // CompressionRatio, for example, has the default 1 and the current value 80.
    value.text = current != nullptr ? current : def;
    return setting;
}

// Set returns a reference to the temporary element, and the by-value return type copies it before
// the temporary ends. Returning a reference here would leave it dangling.
Element Item(const char* itemName) {
    return Named("Item").Set("Name", itemName);
}

// Takes its own copy and returns it marked, so callers must use the result; the element passed in
// does not change.
Element Selected(Element item) {
    return item.Set("IsSet", "true").Set("IsSetByDefault", "true");
}

// Adds the List child at once, which makes it the first child. Items relies on that position.
Element ListOf(const char* name) {
    Element setting = Named(name);
    setting.Add(Named("List"));
    return setting;
}

// Works only on a setting made by ListOf, since front() on a setting without children is
// undefined. Adding another child directly to the setting may move the List, so fetch it again
// after that.
Element& Items(Element& setting) {
    return setting.children.front();
}

// Items named after settings, each with a text: the per-feature limits of long documents.
Element FeatureList(const char* name, std::initializer_list<std::pair<const char*, const char*>> entries) {
    // The feature name becomes the item's Name attribute and the limit its text, so {"Rotations",
    // "5024"} is an Item named Rotations that holds 5024.
    Element setting = ListOf(name);
    for (const auto& [feature, text] : entries) {
        Items(setting).Add(Item(feature)).text = text;
    }
    return setting;
}

// The identity tone table, as 16 lines of 16 entries.
Element ToneTable(const char* name) {
    Element table = Named(name);
    for (int line = 0; line < 16; ++line) {
        std::string text;
        for (int column = 0; column < 16; ++column) {
            char entry[8];
            std::snprintf(entry, sizeof entry, "0x%02X", line * 16 + column);
            // The separator goes before each entry but the first, so a line has no trailing space.
            // The conversion to std::string is needed because two character pointers cannot be
            // added.
            text += (column > 0 ? " " : "") + std::string(entry);
        }
        table.textLines.push_back(text);
    }
    return table;
}

// The order matters: Stream uses the numeric value as an index into its type names and bit depths.
// A new or moved kind needs the same change in both arrays.
enum class StreamKind { Color, Gray, Mono };

// The one difference between the two documents, handed down through the makers. Where it is not
// consulted, 110 and 111 get the same content.
struct Variant {
    bool srgb;
    // The document-length limit attribute of 110 (`MaxLenMils`) or 111 (`MaxLen`).
    Element& LengthLimit(Element& setting) const {
        // Both the name and the value of the attribute change with the document, so a reader has
        // to look for the one that belongs to it. In 1/1000 inch, 14000 is 14 inches.
        return srgb ? setting.Set("MaxLen", "0") : setting.Set("MaxLenMils", "14000");
    }
};

Element Indicators() {
    Element indicators = ListOf("Indicators").Set("xmlns", "");
    Items(indicators).Add(Item("Indicator").Set("Type", "Segment").Set("ID", "Segment1"));
    return indicators;
}

Element Button(int number, const char* type) {
    // Buttons 2 and 3 both get the events Long3 and Short3. From 4 up the digit is the button's
    // own number, so Button4 has Long4 and Short4.
    const std::string digit = std::to_string(number <= 3 ? 3 : number);
    Element button = Item("Button").Set("ID", "Button" + std::to_string(number)).Set("Type", type);
    Element& events = Items(button.Add(ListOf("Events")));
    events.Add(Item("Event").Set("ID", "Long" + digit).Set("Type", "Long"));
    // The event with the Short ID has the type Up, not Short; ID and type have to be matched
    // separately.
    events.Add(Item("Event").Set("ID", "Short" + digit).Set("Type", "Up"));
    return button;
}

Element Buttons() {
    Element buttons = ListOf("Buttons").Set("xmlns", "");
    // Numbering starts at 2 and follows the order of the list, so Simplex is Button2 and DFDStop
    // is Button8. Inserting a type in the middle renumbers those after it, and their event IDs
    // with them.
    int number = 2;
    for (const char* type : {"Simplex", "Duplex", "Stop", "Function", "Reset", "DFDIgnore", "DFDStop"}) {
        Items(buttons).Add(Button(number++, type));
    }
    return buttons;
}

Element HardwareSettings() {
    Element hardware = Named("HardwareSettings");
    hardware.Add(Range("SleepTimeout", "0", "60", "1", "15"));
    hardware.Add(Range("OffTimeout", "0", "60", "1", "45"));
    hardware.Add(Enum("MaintenanceWarning", {"Off", "On*"}));
    hardware.Add(Plain("VendorName", "Morvaleen"));
    hardware.Add(Plain("ModelID", "QL8872"));
    hardware.Add(Plain("ScannerModel", "Quillmar 8872"));
    hardware.Add(Plain("SerialNumber", "0000000000000"));
    for (const char* name : {"FirmwareVersion", "DriverVersion", "TWAINDSVersion"}) {
        hardware.Add(Plain(name, "1.0"));
    }
    for (const char* name : {"DateOfManufacture", "DatOfFirstScan"}) {
        hardware.Add(Plain(name, "2010 12 28"));
    }
    hardware.Add(Plain("ClearRollerScanCount", "0"));
    hardware.Add(Plain("RollerScanCount", "0"));
    // Unlike a Range, which takes its default as the text unless told otherwise, these two
    // settings hold the text 0 beside a different Default attribute.
    hardware.Add(Plain("RollerScanWarning", "0").Set("Default", "400000"));
    hardware.Add(Plain("ClearRollerScanWarning", "0").Set("Default", "20000"));
    hardware.Add(Plain("ADFCount", "0"));
    hardware.Add(Plain("CanUpdateFirmware", "1"));
    hardware.Add(Plain("DefaultFirmwareVersion", "1.02"));
    hardware.Add(Plain("FirmwareUpdateTime", "130"));
    hardware.Add(Plain("FrontBackground", "0"));
    hardware.Add(Plain("BackBackground", "0"));
    hardware.Add(Plain("ScannerMemory", "16"));
    hardware.Add(Plain("FrontPreImprinter", "0"));
    hardware.Add(Plain("BackPostImprinter", "0"));
    hardware.Add(Enum("PowerSupply", {"External*"}));
    return hardware;
}

// The switch starts as Off and is shared by the sensors and the line smoothing. The automatic feed
// writes its own IsEnabled because that one starts as On.
Element EnabledSwitch() {
    return Enum("IsEnabled", {"Off*", "On"});
}

// The selection of sheet or code types that a sensor recognises: all of them.
Element Supported(const char* itemName, Names types) {
    Element supported = ListOf("Supported");
    for (const char* type : types) {
        // The type is written twice, as the ID attribute and as the item's text, and each item is
        // marked as set now and by default.
        Items(supported).Add(Selected(Item(itemName).Set("ID", type))).text = type;
    }
    return supported;
}

Element Sensor(const char* id, const char* type, const char* usage) {
    return Item("Sensor").Set("ID", id).Set("Type", type).Set("Usage", usage);
}

Element Sensors(const Variant& variant) {
    Element sensors = ListOf("Sensors").Set("xmlns", "");
    // The sensor references below point into this list, and adding the next sensor may move the
    // earlier ones. Each sensor is therefore completed before the next is added, and its reference
    // is not used afterwards.
    Element& list = Items(sensors);
    list.Add(Sensor("PaperPresentADF", "Media", "Poll"));

    Element& ultrasonic = list.Add(Sensor("Ultrasonic", "DFD", "Setup"));
    ultrasonic.Add(Range("Sensitivities", "-1", "1", "1", "0"));
    ultrasonic.Add(EnabledSwitch());
    ultrasonic.Add(Enum("Action", {"Stop", "StopAndContinue*"}));

    Element& dogEar = list.Add(Sensor("DogEar", "DogEar", "Setup"));
    // The limit goes on the sensor's Item element itself, beside its ID and Type, and not into a
    // child setting.
    variant.LengthLimit(dogEar);
    dogEar.Add(EnabledSwitch());
    dogEar.Add(Enum("Action", {"StopAndContinue*"}));
    // Only 111 lets the length be set. The values are in 1/1000 inch, so the range runs from 0.1
    // to 2.5 inches and the default is 0.4 inch.
    if (variant.srgb) {
        dogEar.Add(Range("DogEarLength", "100", "2500", "1", "400"));
    }

    Element& controlSheet = list.Add(Sensor("ControlSheet", "ControlSheet", "Setup"));
    controlSheet.Add(EnabledSwitch());
    controlSheet.Add(Enum("Action", {"IncludeContinue*", "ExcludeContinue"}));
    controlSheet.Add(
        Supported("ControlSheettypeType", {"Binary", "Dither", "Error Diffusion", "Dynamic Threshold",
                                           "Simplex", "Duplex", "Gray", "Color"}));

    Element& separationSheet = list.Add(Sensor("SeparationSheet", "SeparationSheet", "Setup"));
    separationSheet.Add(EnabledSwitch());
    separationSheet.Add(
        Enum("Action", {"IncludeContinue*", "ExcludeContinue", "IncludeStop", "ExcludeStop"}));

    Element& patchCode = list.Add(Sensor("PatchCode", "PatchCode", "Setup"));
    patchCode.Add(EnabledSwitch());
    patchCode.Add(Enum("Action", {"IncludeContinue*", "ExcludeContinue"}));
    patchCode.Add(Range("PatchCodeThreshold", "0", "255", "1", "128"));
    patchCode.Add(Enum("PatchDirection", {"Horizontal", "Vertical*"}));
    patchCode.Add(Enum("PatchSearch", {"Forward*", "Reverse"}));
    patchCode.Add(Supported("PatchCodeType", {"Patch2", "Patch3", "PatchT"}));
    return sensors;
}

Element StreamFormat(StreamKind kind) {
    const bool color = kind == StreamKind::Color;
    const bool mono = kind == StreamKind::Mono;
    Element format = Named("Format");
    // Gray and mono both have a single channel and are told apart by the stream's Type and
    // BitDepth and by PixelGenders below.
    format.Add(Enum("Pixels", {color ? "RGB*" : "SingleChannel*"}));
    if (color) {
        format.Add(Enum("PixelsJPG", {"BGR*"}));
        format.Add(Enum("Interleaves", {"Pixel*"}));
    }
    format.Add(Range("Alignments", "1", "1", "1", "1"));
    // JPEG codes continuous tones and has no one-bit form, so the mono stream gets neither the
    // transfer switch nor the ratio, and its sole compression is None.
    if (!mono) {
        format.Add(Enum("JPEGTransfer", {"Off", "On*"}).Set("Scope", "DocumentSource"));
        format.Add(Enum("Compressions", {"None*", "JPG"}));
        format.Add(Range("CompressionRatio", "0", "100", "1", "1", "80"));
    } else {
        format.Add(Enum("Compressions", {"None*"}));
    }
    // Subsampling thins out the colour-difference channels, which a single-channel image does not
    // have.
    if (color) {
        format.Add(Enum("CompressionSubSamping", {"1", "2*", "4"}));
    }
    format.Add(Enum("LineOrders", {"TopDown*"}));
    format.Add(Enum("PixelOrders", {"LeftRight*", "RightLeft"}));
    format.Add(Enum("PixelGenders", {mono ? "WhiteIsZero*" : "BlackIsZero*"}));
    format.Add(Enum("BitOrders", {"MSBFirst*"}));
    return format;
}

// The default frame is 8.5 by 11 inches. FrameToWindowUnits turns the width 8500 into (102000 + 5)
// / 10 = 10200 units, which at 300 dpi is 2550 pixels.
Element StreamFrame(const Variant& variant) {
    Element frame = Named("Frame").Set("Scope", "DocumentSource");
    // The first entry is spelled as std::pair to fix the element type of the list; the bare braces
    // after it could not be deduced on their own.
    for (const auto& [edge, value] :
         {std::pair{"Top", "0"}, {"Left", "0"}, {"Width", "8500"}, {"Length", "11000"}}) {
        Element& child = frame.Add(Plain(edge, value).Set("Default", value));
        if (variant.srgb) {
            child.Set("OverScan", "Auto");
        }
    }
    return frame;
}

// Called for gray and mono, not for color. Nine mixing values and three tolerances all carry the
// same module ID.
void AddModuleSettings(Element& quality, StreamKind kind) {
    const bool gray = kind == StreamKind::Gray;
    // Only the three entries that pair a channel with itself differ from 0, and only they depend
    // on the kind: gray has 255, 155 and 145, mono has 220, 80 and 70.
    const std::pair<const char*, const char*> mixes[] = {
        {"RedRed", gray ? "255" : "220"},    {"RedGreen", "0"},  {"RedBlue", "0"}, {"GreenRed", "0"},
        {"GreenGreen", gray ? "155" : "80"}, {"GreenBlue", "0"}, {"BlueRed", "0"}, {"BlueGreen", "0"},
        {"BlueBlue", gray ? "145" : "70"},
    };
    for (const auto& [name, def] : mixes) {
        quality.Add(Range(name, "0", "255", "1", def).Set("ModuleID", kModuleId));
    }
    for (const char* name : {"RedTolerance", "GreenTolerance", "BlueTolerance"}) {
        quality.Add(Range(name, "0", "100", "1", "50").Set("ModuleID", kModuleId));
    }
}

// Adds the settings in document order. The document decides on the length limits and the extra
// features, while the kind decides which choices and defaults a stream gets.
Element ImageQuality(const Variant& variant, StreamKind kind) {
    const bool color = kind == StreamKind::Color;
    const bool mono = kind == StreamKind::Mono;
    Element quality = Named("ImageQuality");
    // These lists name features by the names of settings added further down. BackgroundRemoval and
    // SmoothBackground exist only in the color stream of 111, so the other streams list
    // AutoBrightness alone; keep the lists in step with those settings.
    if (variant.srgb) {
        if (color) {
            quality.Add(FeatureList(
                "MaxLinesLimit",
                {{"AutoBrightness", "0"}, {"BackgroundRemoval", "0"}, {"SmoothBackground", "0"}}));
            quality.Add(FeatureList(
                "SplitLongDocDependent",
                {{"AutoBrightness", "true"}, {"BackgroundRemoval", "true"}, {"SmoothBackground", "true"}}));
        } else {
            quality.Add(FeatureList("MaxLinesLimit", {{"AutoBrightness", "0"}}));
            quality.Add(FeatureList("SplitLongDocDependent", {{"AutoBrightness", "true"}}));
        }
    }
    Element& matrix = quality.Add(Named("Matrix"));
    // Three rows of three coefficients. The color matrix is zero off its diagonal, so no channel
    // mixes into another; the other kinds repeat one row, so their three results are equal.
    matrix.Add(Plain("TwelveBitMatrix", color ? "0x400 0x000 0x000 0x000 0x400 0x000 0x000 0x000 0x400"
                                              : "0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B 0x24B 0x072"));
    Element& tables = quality.Add(Named("Gamma")).Add(Named("EightBit"));
    // A color stream has one table per channel. Gray and mono share the single table named Gray.
    if (color) {
        for (const char* channel : {"Red", "Green", "Blue"}) {
            tables.Add(ToneTable(channel));
        }
    } else {
        tables.Add(ToneTable("Gray"));
    }
    // A setting with a single starred value is fixed: it still appears in the document, but offers
    // no other choice. Filters below follows the same pattern, being selectable only where the
    // stream has one channel.
    quality.Add(color ? Enum("Invert", {"Off*"}) : Enum("Invert", {"Off*", "On"}));
    quality.Add(Range("Brightness", "1", "255", "1", "128"));
    quality.Add(Range("Contrast", "1", "255", "1", "128"));
    // Limits are kept as text, so fractions such as 0.1 reach the document exactly as written,
    // without floating-point rounding.
    quality.Add(Range("GammaCorrection", "0.5", "4.0", "0.1", "1.0"));
    quality.Add(color ? Enum("Filters", {"None*"}) : Enum("Filters", {"None*", "Red", "Green", "Blue"}));
    Element& exposure = quality.Add(Named("Exposure"));
    for (const char* channel : {"Red", "Green", "Blue"}) {
        exposure.Add(Range(channel, "0", "65535", "1", "100"));
    }
    quality.Add(Range("Highlight", "0", "255", "1", "255"));
    quality.Add(Range("Shadow", "0", "255", "1", "0"));
    quality.Add(Range("WhiteLevel", "128", "255", "1", "255"));
    quality.Add(
        Enum("PredefinedWhiteLevels", {"Default*", "ThickPaper", "RegularPaper", "ThinPaper", "Custom"}));
    // Each paper level is a single fixed value. They rise with the thickness: 240, 245, 250 for
    // color and 230, 240, 250 for the other kinds.
    quality.Add(Enum("ThinPaperWhiteLevel", {color ? "240*" : "230*"}));
    quality.Add(Enum("ThickPaperWhiteLevel", {"250*"}));
    quality.Add(Enum("RegularPaperWhiteLevel", {color ? "245*" : "240*"}));
    quality.Add(Range("BlackLevel", "0", "127", "1", "0"));
    if (!color) {
        quality.Add(Enum("WhiteFromPaper", {"Off*", "On"}));
    }
    Element& autoBrightness =
        quality.Add(Enum("AutoBrightness", {"Off*", "On"}).Set("Scope", "DocumentSource"));
    // The limit is set through the reference to the stored element. This has to happen before the
    // next Add to quality, which may move it.
    variant.LengthLimit(autoBrightness);
    // The same condition as for the feature lists at the top; if one changes, the other must
    // follow, or a list would name a setting that the stream lacks.
    if (variant.srgb && color) {
        quality.Add(Enum("BackgroundRemoval", {"Off*", "On"}).Set("MaxLen", "0"));
        quality.Add(Enum("SmoothBackground", {"Off*", "On"}).Set("MaxLen", "0"));
    }
    // The choices are the same for all kinds; only the default differs, None for mono and High for
    // color and gray.
    quality.Add(mono ? Enum("ImageEmphasis", {"None*", "Low", "Medium", "High", "Smooth", "Auto"})
                     : Enum("ImageEmphasis", {"None", "Low", "Medium", "High*", "Smooth", "Auto"}));
    // The sRGB choice depends on the stream kind, not on the document, so the color streams of 110
    // offer it too. Mono has no ColorCorrection at all.
    if (color) {
        quality.Add(Enum("ColorCorrection", {"Linear", "Download*", "CRT", "sRGB"}));
    } else if (!mono) {
        quality.Add(Enum("ColorCorrection", {"Linear", "Download*", "CRT"}));
    }
    // Settings for reducing the image to one bit per pixel, which the other kinds do not need.
    // Dynamic is the default method, so Threshold is offered here but not preset.
    if (mono) {
        quality.Add(Enum("Despeckle", {"Off*", "On"}));
        quality.Add(Range("DespeckleRadius", "1", "6", "1", "3"));
        // Line smoothing is in 111 alone, as is AutoSeparationCharBrightness below; the rest of
        // the mono block is common to both documents.
        if (variant.srgb) {
            Element& smoothLine = quality.Add(Named("SmoothLine"));
            smoothLine.Add(EnabledSwitch());
            smoothLine.Add(Range("SmoothLinePattern", "1", "2", "1", "2"));
            smoothLine.Add(Enum("SmoothLinePixelType", {"Black", "White", "Both*"}));
        }
        quality.Add(Range("Threshold", "0", "255", "1", "128"));
        quality.Add(Enum("BitDepthReductions",
                         {"Threshold", "ErrorDiffusion", "Dynamic*", "Bayer", "Halftone",
                          "TextAndGraphics(ED)", "TextAndGraphics(Bayer)", "TextAndGraphics(Halftone)"}));
        if (variant.srgb) {
            quality.Add(Range("AutoSeparationCharBrightness", "1", "5", "1", "3"));
        }
        quality.Add(Range("DynamicThresholdSensitivity", "1", "14", "1", "14"));
        quality.Add(Range("DT_HW_Brightness", "0", "255", "1", "128"));
        quality.Add(Range("DT_HW_Contrast", "0", "255", "1", "128"));
        quality.Add(Range("DT_HW_GammaCorrection", "0.5", "4.0", "0.1", "1.0"));
    }
    if (!color) {
        AddModuleSettings(quality, kind);
    }
    return quality;
}

Element Stream(const Variant& variant, StreamKind kind, char side) {
    static const char* const kTypes[] = {"Color", "Gray", "Mono"};
    static const char* const kBitDepths[] = {"24", "8", "1"};
    const auto index = static_cast<std::size_t>(kind);
    // The side is the character '1' or '2', appended as it stands, so the front has Color1, Gray1
    // and Mono1 and the back Color2, Gray2 and Mono2.
    Element stream = Item("Stream").Set("ID", std::string(kTypes[index]) + side).Set("Type", kTypes[index]);
    stream.Set("BitDepth", kBitDepths[index]);
    // Black and white is the stream in use until a client chooses another.
    if (kind == StreamKind::Mono) {
        // This holds for both sides: Mono2 is marked as set although its image source, the back,
        // is not.
        stream = Selected(std::move(stream));
    }
    if (variant.srgb) {
        // A setting whose list has no items, so it is written with an empty List element.
        stream.Add(ListOf("KeenixStreamRequestOption"));
    }
    stream.Add(StreamFormat(kind));
    stream.Add(StreamFrame(variant));
    stream.Add(Enum("Resolutions", {"100", "150", "200", "300*", "400", "500", "600"})
                   .Set("Scope", "DocumentSource"));
    stream.Add(ImageQuality(variant, kind));
    return stream;
}

Element ImageSource(const Variant& variant, const char* id, const char* type, char side) {
    Element source = Item("ImageSource").Set("ID", id).Set("Type", type);
    // The front is the side selected by default. The same character is passed on to Stream, where
    // it ends the stream IDs.
    if (side == '1') {
        source = Selected(std::move(source));
    }
    if (variant.srgb) {
        // The 5024 for Rotations and AlternateSides appears again as the MaxLen attribute of those
        // two settings below. Change both places together.
        source.Add(FeatureList("MaxLinesLimit", {{"AutoCrop", "0"},
                                                 {"Straighten", "0"},
                                                 {"DiscardBlankPages", "0"},
                                                 {"AutoColor", "0"},
                                                 {"Rotations", "5024"},
                                                 {"AlternateSides", "5024"}}));
        source.Add(FeatureList("SplitLongDocDependent", {{"AutoCrop", "true"},
                                                         {"Straighten", "true"},
                                                         {"DiscardBlankPages", "true"},
                                                         {"AutoColor", "true"},
                                                         {"Rotations", "true"},
                                                         {"AlternateSides", "true"}}));
    }
    source.Add(Enum("StreamModes", {"SingleStream*"}));
    if (variant.srgb) {
        source.Add(Enum("AutoColor", {"Off*", "On"}).Set("MaxLen", "0"));
        Element& nonColor = source.Add(ListOf("AutoColorNonColorStream"));
        Items(nonColor).Add(Item("Mono"));
        source.Add(Range("AutoColorRatio", "1", "5000", "1", "200"));
        source.Add(Enum("AutoColorIgnoreBackground", {"Off*", "On"}));
        source.Add(Enum("DiscardBlankPages", {"Off*", "On"}));
        source.Add(Range("BlankPageThreshold", "0", "100", "1", "20"));
    } else {
        // In 110 the setting is present but fixed to Off, so a reader finds it in either document;
        // the settings that go with it are in 111 alone.
        source.Add(Enum("AutoColor", {"Off*"}));
    }
    source.Add(Enum("StreamSettingsMode", {"ClosestMatch*"}));
    if (variant.srgb) {
        source.Add(Enum("AutoCrop", {"Off", "On*"}));
        source.Add(Enum("Straighten", {"Off", "On*"}));
        source.Add(Enum("Rotations", {"0*", "90", "180", "270"}).Set("MaxLen", "5024"));
        // Set returns the element, so the attributes chain, and they are written in the order they
        // are set.
        source.Add(Enum("AlternateSides", {"Off*", "On"})
                       .Set("Scope", "DocumentSource")
                       .Set("ExcludeFrom", "Simplex")
                       .Set("MaxLen", "5024"));
    }
    // The list is taken from the element that Add stored, not from the temporary, so the streams
    // end up inside source. Both sides get the three kinds in the same order.
    Element& streams = Items(source.Add(ListOf("Streams")));
    for (const StreamKind kind : {StreamKind::Color, StreamKind::Gray, StreamKind::Mono}) {
        streams.Add(Stream(variant, kind, side));
    }
    return source;
}

Element Feeder(const Variant& variant) {
    Element adf =
        Selected(Item("DocumentSource").Set("ID", "ADF").Set("Type", "ADF").Set("ImageProcessing", "OEM2"));
    adf.Add(Sensors(variant));
    adf.Add(Enum("LengthDetection", {"On*", "Off"}));
    adf.Add(Enum("ExitSpeedControl", {"On", "Off*"}));
    adf.Add(Enum("PaperHandling", {"Normal*", "Fragile"}));
    Element& autoFeed = adf.Add(Named("AutoFeed"));
    autoFeed.Add(Enum("IsEnabled", {"Off", "On*"}));
    autoFeed.Add(Range("Timeout", "1", "255", "1", "30"));
    autoFeed.Add(Enum("IsHardwareSupported", {"On*"}));
    adf.Add(Enum("FeederType", {"General*"}));
    adf.Add(Enum("FeederAlignment", {"Center*"}));
    adf.Add(Enum("LongLengthEnabled", {"Off*", "On"}));
    adf.Add(Enum("LongDocumentMode", {"Off*", "On"}));
    if (variant.srgb) {
        // In 1/1000 inch: from 100 inches to 3937.008 inches, about 100 metres, with a default of
        // 195 inches. LengthToWindowUnits turns the maximum into 4724409, well inside a DWORD.
        adf.Add(Range("LongDocumentModeLen", "100000", "3937008", "1", "195000"));
    }
    // Lengths in 1/1000 inch: the largest normal page is 8.5 by 17 inches and the smallest 1.9 by
    // 2.13 inches.
    Element& limits = adf.Add(Named("Limits"));
    limits.Add(Plain("Width", "8500"));
    limits.Add(Plain("Length", "17000"));
    // For 111 this equals the default of LongDocumentModeLen above, and for 110 it equals that
    // range's minimum.
    limits.Add(Plain("LongLength", variant.srgb ? "195000" : "100000"));
    limits.Add(Plain("MinWidth", "1900"));
    limits.Add(Plain("MinLength", "2130"));
    if (variant.srgb) {
        // A number of scan lines, not a length. For scale, 195000 is 234000 window units, which
        // makes 58500 lines at 300 dpi but 78000 at 400 dpi, more than this value.
        limits.Add(Plain("LongLengthLines", "60000"));
    }
    Element& optical = adf.Add(Named("OpticalResolution"));
    optical.Add(Plain("OpticalXResolution", "600"));
    optical.Add(Plain("OpticalYResolution", "600"));
    adf.Add(Enum("Formats", {"ConsecutiveImage*"}));
    adf.Add(Enum("OperatingModes", {"Continuous*", "Single"}));
    Element& controls = Items(adf.Add(ListOf("Controls")));
    for (const char* type : {"Load", "Eject", "Lamp"}) {
        // The ID is the type followed by 1: Load1, Eject1 and Lamp1.
        controls.Add(Item("Control").Set("ID", std::string(type) + "1").Set("Type", type));
    }
    adf.Add(Enum("ImageSourceSettingsMode", {"ClosestMatch*"}));
    adf.Add(Plain("DuplexType", "SinglePass"));
    Element& sources = Items(adf.Add(ListOf("ImageSources")));
    // The last argument is a character, not a number: ImageSource compares it with '1', and Stream
    // appends it to a string.
    sources.Add(ImageSource(variant, "Front1", "Front", '1'));
    sources.Add(ImageSource(variant, "Back1", "Back", '2'));
    return adf;
}

} // namespace

// Builds a new tree on each call, and the caller owns it. An ID other than that of 111 gives the
// tree of 110; there is no error result.
SettingsElement SupportedSettings(int resourceId) {
    const Variant variant{resourceId == kSrgbDocument};
    Element scanner = Named("Scanner").Set("Name", "Tavro Quillmar 8872");
    scanner.Add(Enum("WIA", {"FALSE*", "TRUE"}));
    if (variant.srgb) {
        scanner.Add(Enum("UiUnits", {"TWUN_INCHES*", "TWUN_MILLIMETERS", "TWUN_CENTIMETERS", "TWUN_PIXELS"}));
    }
    scanner.Add(Indicators());
    scanner.Add(Buttons());
    scanner.Add(Enum("DocumentSourceModes", {"SingleSource*"}).Set("xmlns", ""));
    scanner.Add(HardwareSettings());
    scanner.Add(Enum("DocumentSourceSettingsMode", {"Independant*"}));
    // Items is applied to the stored list, so the feeder added next becomes part of scanner.
    Element& sources = Items(scanner.Add(ListOf("DocumentSources").Set("xmlns", "")));
    sources.Add(Feeder(variant));
    return scanner;
}

} // namespace settings_documents
