// Properties that hold across the whole of both supported-settings documents: the text form of
// the resources, the marks, the tone tables, and what 111 adds to 110.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "SupportedDocuments.h"
#include "platform/kernel32/loader/resources.h"

namespace {

using namespace settings_documents_tests;
using platform::xml::XmlNode;

// Reads the raw resource beside the loaded text, so the stored encoding and the loader's result
// are checked against each other. The null module handle means the test program itself, which
// therefore has to carry both resources.
TEST(SupportedSettingsShape, ResourcesAreUtf16WithAMarkAndNoDeclaration) {
    for (const int id : {110, 111}) {
        SCOPED_TRACE(id);
        const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCE(static_cast<WORD>(id)), u"XML");
        ASSERT_NE(resource, nullptr);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, resource)));
        const DWORD size = SizeofResource(nullptr, resource);
        // The comparison of the first four bytes below reads that far, so a shorter resource ends
        // the test here.
        ASSERT_GE(size, 4u);
        EXPECT_EQ(size % 2, 0u);
        // Both strings get an explicit length of 4, because the high byte of the UTF-16 '<' is
        // zero and a plain literal would end before it. The bytes FF FE 3C 00 are the
        // little-endian mark and the opening bracket.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), std::string("\xFF\xFE<\0", 4));
        // The loaded text is the whole document: no U+0000 inside, the root first.
        const SupportedDocument& document = Document(id);
        // Two bytes make one unit and the mark is dropped, so a resource of 10 bytes must load as
        // 4 characters.
        EXPECT_EQ(document.text.size(), size / 2 - 1);
        EXPECT_EQ(document.text.rfind(u"<Scanner ", 0), 0u);
        XmlNode root;
        ASSERT_EQ(document.dom.GetDocumentElement(root), S_OK);
        EXPECT_EQ(NameOf(root), "Scanner");
    }
}

// The empty default-namespace declarations are markup, not attributes of the DOM.
TEST(SupportedSettingsShape, ContainersDeclareTheEmptyDefaultNamespace) {
    for (const int id : {110, 111}) {
        const std::u16string& text = Document(id).text;
        std::size_t declarations = 0;
        for (std::size_t at = text.find(u"xmlns="); at != text.npos; at = text.find(u"xmlns=", at + 1)) {
            ++declarations;
        }
        // The total of five, with the five distinct tags found below, proves one declaration for
        // each container and none on other elements.
        EXPECT_EQ(declarations, 5u) << id;
        for (const char* container :
             {"Indicators", "Buttons", "DocumentSourceModes", "DocumentSources", "Sensors"}) {
            EXPECT_NE(text.find(Wide(std::string("<") + container + " xmlns=\"\">")), text.npos)
                << id << " " << container;
        }
    }
}

TEST(SupportedSettingsShape, EveryEnumHasOneValueBothCurrentAndDefaultAndMarksReadTrue) {
    for (const int id : {110, 111}) {
        const XmlNode top = Document(id).dom.AsNode();
        const std::vector<XmlNode> enums = Select(top, "//Enum");
        ASSERT_GT(enums.size(), 100u);
        for (const XmlNode& list : enums) {
            const std::vector<XmlNode> current = Select(list, "Value[@IsCurrent='true']");
            const std::vector<XmlNode> defaults = Select(list, "Value[@IsDefault='true']");
            // The parent is the setting, which identifies the list in a failure message; the name
            // Enum alone would not.
            XmlNode parent;
            list.GetParentNode(parent);
            SCOPED_TRACE(std::to_string(id) + " " + NameOf(parent));
            // These two checks end the test on failure, since the comparison after them indexes
            // both vectors.
            ASSERT_EQ(current.size(), 1u);
            ASSERT_EQ(defaults.size(), 1u);
            EXPECT_TRUE(current[0] == defaults[0]);
            // Equal counts mean that the Enum has no child elements other than Value.
            EXPECT_EQ(Select(list, "Value").size(), Select(list, "*").size());
        }
        for (const char* mark : {"IsCurrent", "IsDefault", "IsSet", "IsSetByDefault"}) {
            // Selects marks with any other text, such as 'false' or 'TRUE'. The queries above ask
            // for 'true' and would silently pass over such a mark.
            EXPECT_TRUE(Select(top, std::string("//@") + mark + "[. != 'true']").empty())
                << id << " " << mark;
        }
        // Clients mark their choice; the built-in documents never do.
        EXPECT_TRUE(Select(top, "//@IsSelected").empty());
        EXPECT_TRUE(Select(top, "//comment()").empty());
    }
}

// The tone-table parser turns line breaks into spaces and then wants entries of four characters
// with single spaces between them.
std::u16string AsParsed(std::u16string text) {
    std::u16string out;
    for (char16_t c : text) {
        c = (c == u'\r' || c == u'\n') ? u' ' : c;
        // Drops a space that follows a space, so a CR LF pair becomes one: 0x0F, CR, LF, 0x10 is
        // read as "0x0F 0x10". A single leading or trailing space survives and would make the
        // table differ from the identity.
        if (c == u' ' && !out.empty() && out.back() == u' ') {
            continue;
        }
        out += c;
    }
    return out;
}

TEST(SupportedSettingsShape, ToneTablesAreTheIdentityLaidOutAsSixteenLines) {
    std::u16string identity;
    for (int i = 0; i < 256; ++i) {
        char entry[8];
        // The separator precedes each entry but the first, and the digits are upper case, so 10
        // gives " 0x0A". The finished string has 256 * 4 + 255 = 1279 characters.
        std::snprintf(entry, sizeof entry, "%s0x%02X", i == 0 ? "" : " ", i);
        identity += Wide(entry);
    }
    for (const int id : {110, 111}) {
        const std::vector<XmlNode> tables = Select(Document(id).dom.AsNode(), "//Gamma/EightBit/*");
        // Two sides, each with a colour stream of three tables and a gray and a mono of one.
        EXPECT_EQ(tables.size(), 10u);
        for (const XmlNode& table : tables) {
            const std::u16string text = TextOf(table);
            EXPECT_EQ(AsParsed(text), identity) << id << " " << NameOf(table);
            // Starts at one because the last line has no line feed after it: 15 line feeds make 16
            // lines.
            std::size_t lines = 1;
            for (const char16_t c : text) {
                lines += c == u'\n' ? 1 : 0;
            }
            EXPECT_EQ(lines, 16u);
        }
    }
}

// Each element under a name that places it: its ID, or its position among same-named siblings.
void CollectElements(const XmlNode& element, const std::string& path, std::map<std::string, XmlNode>& out) {
    // A repeated path would overwrite the earlier element, so same-named siblings must not share
    // an ID.
    out[path] = element;
    std::map<std::string, int> seen;
    for (const XmlNode& child : Select(element, "*")) {
        const std::string name = NameOf(child);
        const auto id = AttributeOf(child, u"ID");
        // The counter moves only for siblings without an ID: an Item with ID 5 followed by two
        // plain Items gives Item[@ID='5'], Item[1] and Item[2].
        const std::string step =
            id ? name + "[@ID='" + Narrow(*id) + "']" : name + "[" + std::to_string(++seen[name]) + "]";
        CollectElements(child, path + "/" + step, out);
    }
}

std::map<std::string, XmlNode> ElementsOf(int id) {
    std::map<std::string, XmlNode> elements;
    XmlNode root;
    Document(id).dom.GetDocumentElement(root);
    CollectElements(root, "/Scanner", elements);
    return elements;
}

// Cuts at the last slash, which relies on no ID containing one. The root's path gives an empty
// string, which is not a key of the map.
std::string ParentPath(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Takes the step after the last slash up to its bracket: "/Scanner/A[1]/B[2]" gives "B". The root
// has no bracket and comes back whole.
std::string LastName(const std::string& path) {
    const std::string step = path.substr(path.rfind('/') + 1);
    return step.substr(0, step.find('['));
}

TEST(SupportedSettingsShape, TheSrgbDocumentHoldsAllOfTheOtherPlusItsAdditions) {
    const std::map<std::string, XmlNode> standard = ElementsOf(110);
    const std::map<std::string, XmlNode> srgb = ElementsOf(111);
    ASSERT_GT(standard.size(), 1000u);

    std::map<std::string, int> additions;
    for (const auto& [path, node] : srgb) {
        // Counts an added element only when 110 has its parent, so a new subtree counts once, by
        // its top element, whatever it holds below.
        if (!standard.count(path) && standard.count(ParentPath(path))) {
            ++additions[LastName(path)];
        }
    }
    const std::map<std::string, int> expectedAdditions = {
        {"UiUnits", 1},
        {"DogEarLength", 1},
        {"LongDocumentModeLen", 1},
        {"LongLengthLines", 1},
        // Both image sources, and the image quality of all six streams.
        {"MaxLinesLimit", 8},
        {"SplitLongDocDependent", 8},
        // The "On" choice of automatic colour, in both image sources.
        {"Value", 2},
        {"AutoColorNonColorStream", 2},
        {"AutoColorRatio", 2},
        {"AutoColorIgnoreBackground", 2},
        {"DiscardBlankPages", 2},
        {"BlankPageThreshold", 2},
        {"AutoCrop", 2},
        {"Straighten", 2},
        {"Rotations", 2},
        {"AlternateSides", 2},
        {"KeenixStreamRequestOption", 6},
        {"BackgroundRemoval", 2},
        {"SmoothBackground", 2},
        {"SmoothLine", 2},
        {"AutoSeparationCharBrightness", 2},
    };
    EXPECT_EQ(additions, expectedAdditions);

    std::map<std::string, int> changes;
    for (const auto& [path, node] : standard) {
        const auto other = srgb.find(path);
        // Ends the test on a missing element, because the iterator is dereferenced below.
        ASSERT_NE(other, srgb.end()) << path << " is missing from 111";
        std::string change;
        const std::vector<std::string> before = AttributesOf(node);
        const std::vector<std::string> after = AttributesOf(other->second);
        for (const std::string& attribute : before) {
            // Attributes are compared as whole "name=value" strings and their order is ignored. A
            // changed value therefore shows up twice, as a removal and as an addition.
            if (std::find(after.begin(), after.end(), attribute) == after.end()) {
                change += " -" + attribute;
            }
        }
        for (const std::string& attribute : after) {
            if (std::find(before.begin(), before.end(), attribute) == before.end()) {
                change += " +" + attribute;
            }
        }
        // Text is compared only for elements of 110 without child elements, so a changed value is
        // reported at the leaf and not again at its ancestors.
        if (Select(node, "*").empty() && TextOf(node) != TextOf(other->second)) {
            change += " " + Narrow(TextOf(node)) + " -> " + Narrow(TextOf(other->second));
        }
        if (!change.empty()) {
            ++changes[LastName(path) + ":" + change];
        }
    }
    const std::map<std::string, int> expectedChanges = {
        {"Item: -MaxLenMils=14000 +MaxLen=0", 1},
        {"AutoBrightness: -MaxLenMils=14000 +MaxLen=0", 6},
        {"AutoColor: +MaxLen=0", 2},
        {"LongLength: 100000 -> 195000", 1},
        {"Top: +OverScan=Auto", 6},
        {"Left: +OverScan=Auto", 6},
        {"Width: +OverScan=Auto", 6},
        {"Length: +OverScan=Auto", 6},
    };
    EXPECT_EQ(changes, expectedChanges);
}

TEST(SupportedSettingsShape, ModuleSettingsNameOneModuleAsARegistryGuid) {
    for (const int id : {110, 111}) {
        const std::vector<XmlNode> settings = Select(Document(id).dom.AsNode(), "//*[@ModuleID]");
        // Twelve in each gray and mono stream of both sides.
        ASSERT_EQ(settings.size(), 48u);
        // The query selected elements by this attribute and the count is already checked, so both
        // the index and the dereference hold.
        const std::u16string module = *AttributeOf(settings[0], u"ModuleID");
        EXPECT_EQ(module.size(), 36u);
        // The registry form without braces has groups of 8, 4, 4, 4 and 12 digits, which puts
        // dashes at 8, 13, 18 and 23 and gives 36 characters.
        for (const std::size_t dash : {8u, 13u, 18u, 23u}) {
            EXPECT_EQ(module[dash], u'-');
        }
        for (const XmlNode& setting : settings) {
            EXPECT_EQ(AttributeOf(setting, u"ModuleID"), module);
        }
    }
}

} // namespace
