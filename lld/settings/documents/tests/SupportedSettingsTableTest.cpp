// What the description of the settings must satisfy, checked on the two built documents: every
// number's default and value lie on its range, every choice and item is there once, the places
// the driver's conversion and the panel read are there, and the values a user meets first are
// the ones the scanner is known by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SupportedDocuments.h"
#include "interfaces/ButtonsXmlPaths.h"
#include "interfaces/SettingsDocumentPaths.h"

namespace {

using namespace settings_documents_tests;
using platform::xml::XmlNode;

namespace paths = settings_paths;

// One bit for each document, so that InBoth is the union of the other two and a place can be
// tested against a document with a bitwise and.
enum Docs { In110 = 1, In111 = 2, InBoth = 3 };

// Any number other than 110 counts as 111, so a third document would need its own bit and its own
// case here.
constexpr int DocBit(int id) {
    return id == 110 ? In110 : In111;
}

// The shared path constants are UTF-16 while Select takes a narrow path, so this converts between
// them.
std::vector<XmlNode> Select16(const XmlNode& from, const std::u16string& path) {
    return Select(from, Narrow(path));
}

// Gives NaN for text that is missing, empty or not wholly a number. "-1" gives -1, while "12px"
// gives NaN because parsing stops after two of its four characters.
double Number(const std::optional<std::u16string>& text) {
    // The empty case needs its own test: strtod would consume nothing, the end pointer would equal
    // the end of the text, and the result would pass as a valid 0.
    if (!text || text->empty()) {
        return std::nan("");
    }
    const std::string narrow = Narrow(*text);
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    return end == narrow.c_str() + narrow.size() ? value : std::nan("");
}

// Expects a Range or similar child and returns the name of the element around it, which tells
// failures apart better than the repeated child name.
std::string SettingName(const XmlNode& node) {
    XmlNode parent;
    node.GetParentNode(parent);
    return NameOf(parent);
}

// Whether the value is one of min, min + step, ... (to a thousandth of a step).
bool OnTheSteps(double value, double minimum, double step) {
    // Dividing by a fractional step seldom gives an exact whole number, hence the tolerance: 1.2 /
    // 0.1 may come out a little off 12. Values below the minimum can also lie on the steps, so the
    // caller checks the bounds separately. A zero step gives infinity or NaN, and the comparison
    // is then false.
    const double steps = (value - minimum) / step;
    return std::fabs(steps - std::round(steps)) < 1e-3;
}

TEST(SupportedSettingsTable, EveryNumberHoldsItsDefaultAndValueOnItsRange) {
    for (const int id : {110, 111}) {
        const std::vector<XmlNode> ranges = Select(Document(id).dom.AsNode(), "//Range");
        ASSERT_GT(ranges.size(), 100u) << id;
        for (const XmlNode& range : ranges) {
            SCOPED_TRACE(std::to_string(id) + " " + SettingName(range));
            const std::vector<XmlNode> children = Select(range, "*");
            // Must hold before front() is called on the list.
            ASSERT_EQ(children.size(), 1u);
            const XmlNode& value = children.front();
            ASSERT_EQ(NameOf(value), "Value");
            const double minimum = Number(AttributeOf(value, u"Minimum"));
            const double maximum = Number(AttributeOf(value, u"Maximum"));
            const double step = Number(AttributeOf(value, u"Step"));
            const double fallback = Number(AttributeOf(value, u"Default"));
            const double current = Number(TextOf(value));
            // Ends the test with a clear message, as comparisons with NaN are false and would
            // otherwise fail below without naming the cause.
            ASSERT_FALSE(std::isnan(minimum) || std::isnan(maximum) || std::isnan(step) ||
                         std::isnan(fallback) || std::isnan(current))
                << "a bound, the step, the default or the value is not a number";
            EXPECT_LE(minimum, maximum);
            EXPECT_GT(step, 0.0);
            // The default and the current value are held to the same rule. With a range of -1 to 1
            // in steps of 1, each of them may be -1, 0 or 1.
            for (const double held : {fallback, current}) {
                EXPECT_GE(held, minimum);
                EXPECT_LE(held, maximum);
                EXPECT_TRUE(OnTheSteps(held, minimum, step)) << held;
            }
        }
    }
}

// A setting is one enumeration, one number or one list; its choices and its items' IDs are
// distinct, since the driver finds a choice by its text and an item by its ID.
TEST(SupportedSettingsTable, EverySettingHoldsOneKindAndEachChoiceAndItemOnce) {
    for (const int id : {110, 111}) {
        const XmlNode top = Document(id).dom.AsNode();
        // Picks elements with at least one of the three children, so the sum below can fail only
        // by being above one: two kinds mixed, or one kind repeated.
        for (const XmlNode& setting : Select(top, "//*[Enum or Range or List]")) {
            SCOPED_TRACE(std::to_string(id) + " " + NameOf(setting));
            EXPECT_EQ(Select(setting, "Enum").size() + Select(setting, "Range").size() +
                          Select(setting, "List").size(),
                      1u);
            // A new set for each setting, because different settings may well share a choice such
            // as "Off".
            std::set<std::u16string> choices;
            for (const XmlNode& choice : Select(setting, "Enum/Value")) {
                // insert reports false in second when the text is already in the set, which is how
                // a duplicate is noticed.
                EXPECT_TRUE(choices.insert(TextOf(choice)).second) << Narrow(TextOf(choice)) << " twice";
            }
            std::set<std::u16string> ids;
            for (const XmlNode& item : Select(setting, "List/*")) {
                EXPECT_EQ(NameOf(item), "Item");
                EXPECT_TRUE(AttributeOf(item, u"Name").has_value());
                // An item without an ID is accepted and skipped here, while a Name is required of
                // all items.
                if (const auto itemId = AttributeOf(item, u"ID")) {
                    EXPECT_TRUE(ids.insert(*itemId).second) << Narrow(*itemId) << " twice";
                }
            }
        }
    }
}

// The places the conversion and the panel read, and in which documents they are.
struct Place {
    // ExpectPlaces puts a bare dot in front, so the path has to begin with a slash.
    std::u16string path; // below the scope's nodes
    // Left out of an initializer, this stays InBoth, so only the places that differ between the
    // documents name one.
    int docs = InBoth;
};

// Finds the nodes of a scope and looks for the places below each of them. The expected number of
// nodes is a parameter because a scope that matched nothing would leave the loops empty and pass.
// A failed count leaves only this helper, and the calling test goes on with its next scope.
void ExpectPlaces(int id, const std::u16string& scope, std::size_t scopes, const std::vector<Place>& places) {
    const std::vector<XmlNode> nodes = Select16(Document(id).dom.AsNode(), scope);
    ASSERT_EQ(nodes.size(), scopes) << id << " " << Narrow(scope);
    for (const XmlNode& node : nodes) {
        for (const Place& place : places) {
            // For a place marked In111, document 110 gives 2 & 1 = 0 and document 111 gives 2 & 2
            // = 2, so it is expected in the second alone.
            const bool expected = (place.docs & DocBit(id)) != 0;
            // The leading dot ties the path to the node. Without it the slash would start the
            // search at the document root, and the scope would play no part.
            EXPECT_EQ(Select16(node, u"." + place.path).size() == 1, expected)
                << id << " " << Narrow(scope) << " " << Narrow(place.path);
        }
    }
}

// Adds the slash that places need in front of the path to a setting's current choice. RangeValue
// does the same for numbers.
std::u16string Current(std::u16string_view setting) {
    return u"/" + paths::CurrentOf(setting);
}

std::u16string RangeValue(std::u16string_view setting) {
    return u"/" + paths::RangeValueOf(setting);
}

// The path already starts with its own slash, so none is added between the two. The parent may
// span several steps, as the tone-table path does.
std::u16string Below(std::u16string_view parent, const std::u16string& path) {
    return u"/" + std::u16string(parent) + path;
}

// The three paths are built from one another, and initialization follows their order in the file,
// so the feeder must stay first and the streams last.
const std::u16string kFeeder = u"/Scanner/" + std::u16string(paths::kFeeder);
// The inner .// finds the items at any depth, so the containers between the feeder and its image
// sources need not be spelled out.
const std::u16string kImageSources = kFeeder + u"/.//" + paths::ItemNamed(paths::kImageSourceName);
const std::u16string kStreams = kImageSources + u"/.//" + paths::ItemNamed(paths::kStreamName);

// Narrows the six streams to one type, which leaves two: one in each image source.
std::u16string StreamsOf(std::u16string_view type) {
    return kStreams + u"[@Type='" + std::u16string(type) + u"']";
}

// Goes from the outer scopes to the inner ones: hardware settings, feeder, image sources, all
// streams, then the streams by type. A place goes in the widest scope whose nodes all have it,
// since it must be found below each of them.
TEST(SupportedSettingsTable, ThePlacesTheDriverAndThePanelReadAreThere) {
    for (const int id : {110, 111}) {
        ExpectPlaces(id, u"/Scanner/" + std::u16string(paths::kHardwareSettings), 1,
                     {{RangeValue(paths::kSleepTimeout)},
                      {RangeValue(paths::kOffTimeout)},
                      {u"/" + std::u16string(paths::kFirmwareVersion)},
                      {u"/" + std::u16string(paths::kDefaultFirmwareVersion)},
                      {u"/" + std::u16string(paths::kCanUpdateFirmware)}});
        std::vector<Place> feeder = {
            {Current(paths::kOperatingModes)},
            {Current(paths::kLongDocumentMode)},
            {Current(paths::kLongLength)},
            {Current(paths::kExitSpeedControl)},
            {Current(paths::kPaperHandling)},
            {RangeValue(paths::kLongDocumentLength), In111},
            {paths::SensorSetting(paths::kDoubleFeed, paths::kSensitivityValue)},
            {paths::SensorSetting(paths::kFoldedCorner, paths::kDogEarLengthValue), In111},
            {paths::SensorSetting(paths::kPatchCode, paths::kPatchCodeThresholdValue)},
            {paths::SensorSetting(paths::kPatchCode, paths::CurrentOf(paths::kPatchDirection))},
            {paths::SensorSetting(paths::kPatchCode, paths::CurrentOf(paths::kPatchSearch))},
            {paths::SensorItem(paths::kPaperPresent)},
        };
        // Adds a switch, an action and a list entry for each of the five sensors, which brings the
        // feeder's places from 12 to 27. These are expected in both documents, even for the folded
        // corner, whose length setting is in 111 alone.
        for (const char16_t* sensor : {paths::kDoubleFeed, paths::kFoldedCorner, paths::kControlSheet,
                                       paths::kSeparationSheet, paths::kPatchCode}) {
            feeder.push_back({paths::SensorSetting(sensor, paths::CurrentOf(paths::kIsEnabled))});
            feeder.push_back({paths::SensorSetting(sensor, paths::CurrentOf(paths::kAction))});
            feeder.push_back({paths::ListedSensor(sensor)});
        }
        ExpectPlaces(id, kFeeder, 1, feeder);
        // Two image sources, one for each side of the sheet. Of their settings here, automatic
        // colour is the one that both documents have.
        ExpectPlaces(id, kImageSources, 2,
                     {{Current(paths::kAutoColor)},
                      {RangeValue(paths::kAutoColorRatio), In111},
                      {Current(paths::kDiscardBlankPages), In111},
                      {RangeValue(paths::kBlankPageThreshold), In111},
                      {Current(paths::kAutoCrop), In111},
                      {Current(paths::kStraighten), In111},
                      {Current(paths::kRotations), In111},
                      {Current(paths::kAlternateSides), In111}});
        const std::u16string quality = paths::kImageQuality;
        // Three streams in each of the two image sources. What only some stream types have is
        // checked by type further down.
        ExpectPlaces(id, kStreams, 6,
                     {{Current(paths::kResolutions)},
                      {u"/" + std::u16string(paths::kFrameLength)},
                      {u"/" + std::u16string(paths::kStreamRequestOption), In111},
                      {Below(quality, Current(paths::kAutoBrightness))},
                      {Below(quality, Current(paths::kFilters))},
                      {Below(quality, Current(paths::kImageEmphasis))},
                      {Below(paths::kFormat, Current(paths::kPixels))},
                      {Below(paths::kFormat, RangeValue(paths::kAlignments))},
                      {Below(paths::kFormat, Current(paths::kLineOrders))},
                      {Below(paths::kFormat, Current(paths::kPixelOrders))},
                      {Below(paths::kFormat, Current(paths::kPixelGenders))},
                      {Below(paths::kFormat, Current(paths::kBitOrders))},
                      {Below(quality, RangeValue(paths::kBrightness))},
                      {Below(quality, RangeValue(paths::kContrast))},
                      {Below(quality, RangeValue(paths::kGammaCorrection))},
                      {Below(quality, RangeValue(paths::kWhiteLevel))},
                      {Below(quality, RangeValue(paths::kBlackLevel))}});
        const std::u16string tables = quality + u"/" + paths::kToneTables;
        // Colour streams have a table for each of the three channels, where gray and mono streams
        // have one.
        ExpectPlaces(id, StreamsOf(u"Color"), 2,
                     {{Below(paths::kFormat, Current(paths::kJpegTransfer))},
                      {Below(paths::kFormat, Current(paths::kPixelsJpeg))},
                      {Below(paths::kFormat, Current(paths::kInterleaves))},
                      {Below(tables, u"/" + std::u16string(paths::kRedTable))},
                      {Below(tables, u"/" + std::u16string(paths::kGreenTable))},
                      {Below(tables, u"/" + std::u16string(paths::kBlueTable))},
                      {Below(quality, Current(paths::kBackgroundRemoval)), In111},
                      {Below(quality, Current(paths::kSmoothBackground)), In111}});
        ExpectPlaces(id, StreamsOf(u"Gray"), 2,
                     {{Below(paths::kFormat, Current(paths::kJpegTransfer))},
                      {Below(tables, u"/" + std::u16string(paths::kGrayTable))},
                      {Below(quality, Current(paths::kWhiteFromPaper))}});
        // This is a group with settings of its own, so its switch, pattern and pixel type sit one
        // level deeper than the other quality settings.
        const std::u16string smoothLine = quality + u"/" + paths::kSmoothLine;
        // The mono streams keep their single table under the same name as the gray ones, and they
        // alone are checked for the reduction to one bit and the hardware adjustments.
        ExpectPlaces(id, StreamsOf(u"Mono"), 2,
                     {{Below(quality, Current(paths::kWhiteFromPaper))},
                      {Below(quality, Current(paths::kDespeckle))},
                      {Below(quality, Current(paths::kBitDepthReductions))},
                      {Below(quality, RangeValue(paths::kDynamicThresholdSensitivity))},
                      {Below(quality, RangeValue(paths::kHardwareBrightness))},
                      {Below(quality, RangeValue(paths::kHardwareContrast))},
                      {Below(quality, RangeValue(paths::kHardwareGammaCorrection))},
                      {Below(tables, u"/" + std::u16string(paths::kGrayTable))},
                      {Below(quality, RangeValue(paths::kTextBrightness)), In111},
                      {Below(smoothLine, Current(paths::kIsEnabled)), In111},
                      {Below(smoothLine, RangeValue(paths::kSmoothLinePattern)), In111},
                      {Below(smoothLine, Current(paths::kSmoothLinePixelType)), In111}});
    }
}

// The scanner's own settings the panel reads, the lamp it switches, and the button and indicator
// items the HAL service polls by the paths the driver's Buttons text names.
TEST(SupportedSettingsTable, TheScannersOwnSettingsAndItsPanelItemsAreThere) {
    namespace buttons = buttons_paths;
    for (const int id : {110, 111}) {
        ExpectPlaces(id, paths::kRoot, 1, {{Current(paths::kWia)}, {Current(paths::kUiUnits), In111}});
        const XmlNode top = Document(id).dom.AsNode();
        // These paths start from the document node instead of a scope. Each must match exactly one
        // item, and the function indicator must also have the segment type.
        for (const std::u16string& item :
             {paths::LampControl(), buttons::ButtonItem(buttons::kSimplexButton),
              buttons::ButtonItem(buttons::kDuplexButton),
              buttons::FunctionIndicatorItem() + paths::TypeIs(buttons::kSegmentType)}) {
            EXPECT_EQ(Select16(top, item).size(), 1u) << id << " " << Narrow(item);
        }
    }
}

// Takes the path of the setting itself and appends the step to its current value. Unless exactly
// one value matches, the result is a text such as "<0 values>", which equals no real choice and
// shows the count in the failure.
std::string CurrentText(int id, const std::u16string& path) {
    const std::vector<XmlNode> found = Select16(Document(id).dom.AsNode(), path + paths::kCurrentValue);
    return found.size() == 1 ? Narrow(TextOf(found.front()))
                             : "<" + std::to_string(found.size()) + " values>";
}

// "minimum|maximum|step|default" of a number, or "<absent>".
std::string RangeText(int id, const std::u16string& path) {
    // The path must lead to the element that carries the bounds, not to the setting above it. If
    // several match, the first is described.
    const std::vector<XmlNode> found = Select16(Document(id).dom.AsNode(), path);
    if (found.empty()) {
        return "<absent>";
    }
    std::string text;
    for (const char16_t* name : {u"Minimum", u"Maximum", u"Step", u"Default"}) {
        // A missing attribute shows as a question mark, so the other fields keep their places, as
        // in "0|255|?|128".
        text += (text.empty() ? "" : "|") + Narrow(AttributeOf(found.front(), name).value_or(u"?"));
    }
    return text;
}

// What the panel shows before anyone changes anything, as the scanner is described to its users.
TEST(SupportedSettingsTable, TheValuesAUserMeetsFirst) {
    // Builds an absolute path, as CurrentText and RangeText search from the document node, while
    // the shared sensor paths start below the root.
    const auto sensor = [](const char16_t* type, std::u16string_view setting) {
        return u"/Scanner" + paths::SensorSetting(type, setting);
    };
    for (const int id : {110, 111}) {
        SCOPED_TRACE(id);
        for (const char16_t* type : {paths::kDoubleFeed, paths::kFoldedCorner, paths::kControlSheet,
                                     paths::kSeparationSheet, paths::kPatchCode}) {
            EXPECT_EQ(CurrentText(id, sensor(type, paths::kIsEnabled)), "Off") << Narrow(type);
        }
        EXPECT_EQ(CurrentText(id, sensor(paths::kDoubleFeed, paths::kAction)), "StopAndContinue");
        EXPECT_EQ(CurrentText(id, sensor(paths::kSeparationSheet, paths::kAction)), "IncludeContinue");
        // The fields are minimum, maximum, step and default, so the sensitivity has three
        // positions, -1, 0 and 1, and starts in the middle.
        EXPECT_EQ(RangeText(id, sensor(paths::kDoubleFeed, paths::kSensitivityValue)), "-1|1|1|0");
        EXPECT_EQ(RangeText(id, sensor(paths::kPatchCode, paths::kPatchCodeThresholdValue)), "0|255|1|128");
        EXPECT_EQ(CurrentText(id, sensor(paths::kPatchCode, paths::kPatchDirection)), "Vertical");
        EXPECT_EQ(CurrentText(id, sensor(paths::kPatchCode, paths::kPatchSearch)), "Forward");
        // Document 110 lacks this setting, and RangeText then gives "<absent>", so one comparison
        // covers both documents.
        EXPECT_EQ(RangeText(id, sensor(paths::kFoldedCorner, paths::kDogEarLengthValue)),
                  id == 111 ? "100|2500|1|400" : "<absent>");

        EXPECT_EQ(CurrentText(id, kFeeder + u"/" + paths::kLongDocumentMode), "Off");
        EXPECT_EQ(CurrentText(id, kFeeder + u"/" + paths::kLongLength), "Off");
        EXPECT_EQ(CurrentText(id, kFeeder + u"/" + paths::kExitSpeedControl), "Off");
        EXPECT_EQ(CurrentText(id, kFeeder + u"/" + paths::kPaperHandling), "Normal");
        EXPECT_EQ(RangeText(id, kFeeder + RangeValue(paths::kLongDocumentLength)),
                  id == 111 ? "100000|3937008|1|195000" : "<absent>");
        EXPECT_EQ(CurrentText(id, u"/Scanner/WIA"), "FALSE");

        // An empty result would pass this loop, but the test of the places already requires one
        // frame length in each of the six streams.
        for (const XmlNode& length :
             Select16(Document(id).dom.AsNode(), kStreams + u"/" + paths::kFrameLength)) {
            EXPECT_EQ(Narrow(TextOf(length)), "11000");
        }
        const std::vector<XmlNode> textBrightness =
            Select16(Document(id).dom.AsNode(),
                     kStreams + u"/" + paths::kImageQuality + RangeValue(paths::kTextBrightness));
        // The path covers streams of all types, so a count of two in 111 also shows that the
        // colour and gray streams have no such setting.
        EXPECT_EQ(textBrightness.size(), id == 111 ? 2u : 0u);
        if (id == 111) {
            // Two mono streams match, and RangeText describes the first of them.
            EXPECT_EQ(RangeText(id, StreamsOf(u"Mono") + u"/" + paths::kImageQuality +
                                        RangeValue(paths::kTextBrightness)),
                      "1|5|1|3");
            const std::vector<XmlNode> crops = Select16(
                Document(id).dom.AsNode(), kImageSources + u"/" + paths::CurrentOf(paths::kAutoCrop));
            EXPECT_EQ(crops.size(), 2u);
            for (const XmlNode& crop : crops) {
                EXPECT_EQ(Narrow(TextOf(crop)), "On");
            }
        }
        // Black and white is the stream in use on both sides.
        const std::vector<XmlNode> inUse = Select16(Document(id).dom.AsNode(), kStreams + u"[@IsSet='true']");
        // Two of the six streams carry the mark. As a document has just two mono streams, finding
        // Mono on both marked ones below means that all the mono streams are in use and no others.
        ASSERT_EQ(inUse.size(), 2u);
        for (const XmlNode& stream : inUse) {
            EXPECT_EQ(AttributeOf(stream, u"Type"), u"Mono");
        }
    }
}

} // namespace
