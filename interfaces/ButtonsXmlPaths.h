// Where the panel's buttons and its function-number indicator are, as the driver names them and
// the HAL service asks for them: items of the supported-settings document's Buttons and
// Indicators lists, addressed by ID. The driver answers a poll for the first pending press with a
// Buttons text that names the pressed button's item by the same path; both sides build it here.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"

namespace buttons_paths {

// The lists below the document root, and the root element of the Buttons text.
inline constexpr char16_t kButtons[] = u"Buttons";
inline constexpr char16_t kIndicators[] = u"Indicators";

// A button's ID is the prefix and its number; the feed-mode buttons the service polls.
inline constexpr char16_t kButtonIdPrefix[] = u"Button";
inline constexpr int kSimplexButton = 2;
inline constexpr int kDuplexButton = 3;
// The one indicator, the function number, and the types of indicators the driver knows.
inline constexpr char16_t kFunctionIndicatorId[] = u"Segment1";
inline constexpr char16_t kSegmentType[] = u"Segment";
inline constexpr char16_t kLedType[] = u"LED";

// The Buttons text: a Button element by number, with the press and the item's path.
inline constexpr char16_t kButtonElement[] = u"Button";
inline constexpr char16_t kEventElement[] = u"Event";
inline constexpr char16_t kFunctionAttribute[] = u"Function";
inline constexpr char16_t kXPathElement[] = u"XPath";
inline constexpr char16_t kShortPress[] = u"Short";
inline constexpr char16_t kLongPress[] = u"Long";

// The number in decimal, as the ID and the Buttons text write it.
inline std::u16string Decimal(int number) {
    const std::string narrow = std::to_string(number);
    return std::u16string(narrow.begin(), narrow.end());
}

// "Button<number>".
inline std::u16string ButtonId(int number) {
    return kButtonIdPrefix + Decimal(number);
}

// An item of a list below the root by its ID: "/Scanner/<list>/List/Item[@ID=\"<id>\"]".
inline std::u16string ListItemWithId(std::u16string_view list, std::u16string_view id) {
    namespace paths = settings_paths;
    return paths::Join({paths::kRoot, list, paths::kList, paths::kItem}) +
           paths::AttributeIs(paths::kIdAttribute, id);
}

// The button's item: "/Scanner/Buttons/List/Item[@ID=\"Button<number>\"]".
inline std::u16string ButtonItem(int number) {
    return ListItemWithId(kButtons, ButtonId(number));
}

// The function-number indicator's item: "/Scanner/Indicators/List/Item[@ID=\"Segment1\"]".
inline std::u16string FunctionIndicatorItem() {
    return ListItemWithId(kIndicators, kFunctionIndicatorId);
}

} // namespace buttons_paths
