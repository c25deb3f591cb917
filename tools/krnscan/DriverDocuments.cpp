// ShortestSheet: the smallest length each of the driver's two documents names for the feeder, read from the
// program's resources, and the larger of the two.
#include "tools/krnscan/DriverDocuments.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"
#include "interfaces/SupportedSettingsResources.h"
#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_node.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/krnscan/DocumentText.h"

namespace krnscan {
namespace {

// The driver module's resources of its two supported-settings documents: every scanner's and the
// superset for scanners with the sRGB capability.
constexpr WORD kDocumentResources[] = {krn_interfaces::kStandardSettingsResource,
                                       krn_interfaces::kSrgbSettingsResource};
// A resource is looked up by type and number together, and this type is a name, not one of the
// predefined numeric ones.
constexpr char16_t kDocumentType[] = u"XML";

std::optional<unsigned> MinimumLength(WORD resource, std::string* error) {
    const std::string named = "the driver's settings document " + std::to_string(resource);
    // The null module means the program's own executable file, not a DLL it has loaded.
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resource), kDocumentType);
    // A resource that is not found and one that fails to load both end as null here, so one check
    // covers them. The memory belongs to the module and is not freed.
    const void* data = found != nullptr ? LockResource(LoadResource(nullptr, found)) : nullptr;
    if (data == nullptr) {
        *error = named + " is not in the program";
        return std::nullopt;
    }
    std::string reason;
    const std::optional<std::u16string> text = DecodeDocument(
        std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, found)), &reason);
    platform::xml::XmlDocument document;
    platform::xml::XmlNode length;
    std::u16string value;
    // The text is tested first because LoadXml dereferences it. The later calls are compared with
    // S_OK instead of using FAILED: S_FALSE, MSXML's answer for a document that does not parse or
    // a path without a match, counts as success there.
    if (!text || FAILED(platform::xml::XmlDocument::Create(document)) || document.LoadXml(*text) != S_OK ||
        document.AsNode().SelectSingleNode(
            settings_paths::Join({settings_paths::kRoot, settings_paths::kFeeder, settings_paths::kLimits,
                                  settings_paths::kMinLength}),
            length) != S_OK ||
        length.GetText(value) != S_OK) {
        *error = named + " names no smallest length";
        return std::nullopt;
    }
    const std::string digits = platform::Utf16ToUtf8(value);
    unsigned mils = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), mils);
    // The whole text must be digits: "2.5" stops at the point and is refused, as is an empty text.
    if (failure != std::errc() || end != digits.data() + digits.size()) {
        *error = named + " names no smallest length";
        return std::nullopt;
    }
    return mils;
}

} // namespace

// Takes the larger minimum, so that the length suits both documents: minimums of 2000 and 2500
// give 2500. One unreadable document fails the whole call, since the other's minimum alone could
// be too small; *error then holds MinimumLength's reason.
std::optional<unsigned> ShortestSheet(std::string* error) {
    unsigned shortest = 0;
    for (const WORD resource : kDocumentResources) {
        const std::optional<unsigned> length = MinimumLength(resource, error);
        if (!length) {
            return std::nullopt;
        }
        shortest = std::max(shortest, *length);
    }
    return shortest;
}

} // namespace krnscan
