// ReadSettingsFile and SettingsDocumentOf: the file read within its bound, its text decoded, its depth
// counted ahead of the parser, then parsed and checked for the settings root and at least one setting the
// driver applies.
#include "tools/krnscan/SettingsFile.h"

#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_node.h"
#include "platform/text/unicode.h"
#include "tools/krnscan/DocumentText.h"
#include "tools/krnscan/InputFile.h"
#include "tools/krnscan/PrintableText.h"

namespace krnscan {
namespace {

// Where the markup that opened at the text's position ends (just past its closing text), or the
// text's end.
std::size_t PastClose(std::u16string_view text, std::size_t from, std::u16string_view close) {
    const std::size_t end = text.find(close, from);
    return end == std::u16string_view::npos ? text.size() : end + close.size();
}

// Whether elements nest deeper than the limit. Counted ahead of the parser, which refuses a far
// deeper document with words about its own options. Comments, CDATA sections, processing
// instructions and declarations are passed over, quoted attribute values skipped; text that is no
// XML is left to the parser.
bool NestsDeeperThan(std::u16string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t at = 0;
    while ((at = text.find(u'<', at)) != std::u16string_view::npos) {
        const std::u16string_view rest = text.substr(at);
        if (rest.rfind(u"<!--", 0) == 0) {
            at = PastClose(text, at + 4, u"-->");
        } else if (rest.rfind(u"<![CDATA[", 0) == 0) {
            at = PastClose(text, at + 9, u"]]>");
        } else if (rest.rfind(u"<?", 0) == 0) {
            at = PastClose(text, at + 2, u"?>");
        } else if (rest.rfind(u"<!", 0) == 0 || rest.rfind(u"</", 0) == 0) {
            depth -= rest[1] == u'/' && depth > 0 ? 1 : 0;
            at = PastClose(text, at + 2, u">");
        } else {
            char16_t quote = 0;
            std::size_t end = at + 1;
            for (; end < text.size(); ++end) {
                const char16_t c = text[end];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
            }
            if (end >= text.size() || text[end - 1] != u'/') {
                if (++depth > limit) {
                    return true;
                }
            }
            at = end + 1;
        }
    }
    return false;
}

// True when the document holds at least one of the kinds of setting the driver applies.
bool HoldsSetting(const platform::xml::XmlDocument& document) {
    for (const char16_t* kind :
         {settings_paths::kEnum, settings_paths::kList, settings_paths::kRange, settings_paths::kFrame,
          settings_paths::kToneTables, settings_paths::kColorMatrix}) {
        platform::xml::XmlNode found;
        if (document.AsNode().SelectSingleNode(std::u16string(u"//") + kind, found) == S_OK) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::u16string> ReadSettingsFile(const std::string& path, std::string* error) {
    std::string bytes;
    if (!ReadInputFile(path, "the settings file", kMaxSettingsFileBytes, &bytes, error)) {
        return std::nullopt;
    }
    return SettingsDocumentOf(bytes, "the settings file " + Printable(path), error);
}

std::optional<std::u16string> SettingsDocumentOf(std::string_view bytes, const std::string& named,
                                                 std::string* error) {
    if (bytes.empty()) {
        *error = named + " is empty";
        return std::nullopt;
    }
    std::string reason;
    std::optional<std::u16string> text = DecodeDocument(bytes, &reason);
    if (!text) {
        *error = named + " " + reason;
        return std::nullopt;
    }
    if (NestsDeeperThan(*text, kMaxSettingsDepth)) {
        *error = named + " nests elements more than " + std::to_string(kMaxSettingsDepth) +
                 " deep: no settings document does";
        return std::nullopt;
    }
    platform::xml::XmlDocument document;
    if (FAILED(platform::xml::XmlDocument::Create(document))) {
        *error = "no XML document can be made for " + named;
        return std::nullopt;
    }
    if (document.LoadXml(*text) != S_OK) {
        const platform::xml::XmlParseError failure = document.ParseError();
        *error = named + " cannot be read as XML: " + Printable(platform::Utf16ToUtf8(failure.reason));
        if (failure.line != 0) {
            *error += " (line " + std::to_string(failure.line) + ")";
        }
        return std::nullopt;
    }
    platform::xml::XmlNode root;
    std::u16string rootName;
    const std::u16string_view settingsRoot = std::u16string_view(settings_paths::kRoot).substr(1);
    if (document.GetDocumentElement(root) != S_OK || root.GetNodeName(rootName) != S_OK ||
        rootName != settingsRoot) {
        *error = named + " is no settings document: its root element is <" +
                 Printable(platform::Utf16ToUtf8(rootName)) + ">, not <" +
                 platform::Utf16ToUtf8(std::u16string(settingsRoot)) + ">";
        return std::nullopt;
    }
    if (!HoldsSetting(document)) {
        *error = named + " holds no setting: its <" + platform::Utf16ToUtf8(std::u16string(settingsRoot)) +
                 "> has no Enum, List, Range, Frame, tone table or matrix the driver could apply";
        return std::nullopt;
    }
    return text;
}

} // namespace krnscan
