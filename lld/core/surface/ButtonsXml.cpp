// Composing the Buttons text of one button's press.
#include "lld/core/surface/ButtonsXml.h"

#include "interfaces/ButtonsXmlPaths.h"
#include "interfaces/SettingsDocumentPaths.h"

namespace {

// Puts one button's press into a Buttons text by plain concatenation, with Open and Close making
// the tags and CR LF between the lines but not after the last.
std::u16string Open(std::u16string_view element) {
    return u"<" + std::u16string(element) + u">";
}

std::u16string Close(std::u16string_view element) {
    return u"</" + std::u16string(element) + u">";
}

} // namespace

std::u16string ComposeButtonsXml(int iButton, BYTE byPending) {
    namespace buttons = buttons_paths;
    // Only buttons from 2 up can report a long press; a long press of button 0 or 1 comes out as
    // short. BUTTON_PRESS_NONE would also read as short, so the caller must pass a press that is
    // really pending.
    const bool bLong = byPending == BUTTON_PRESS_LONG && iButton >= 2;
    const std::u16string strId = buttons::Decimal(iButton);
    return Open(buttons::kButtons) + u"\r\n" + u"<" + buttons::kButtonElement + u" " +
           settings_paths::kIdAttribute + u"=\"" + strId + u"\">\r\n" + u"<" + buttons::kEventElement + u" " +
           buttons::kFunctionAttribute + u"=\"0\">" + (bLong ? buttons::kLongPress : buttons::kShortPress) +
           Close(buttons::kEventElement) + u"\r\n" + Open(buttons::kXPathElement) + u"<![CDATA[" +
           buttons::ButtonItem(iButton) + u"]]>" + Close(buttons::kXPathElement) + u"\r\n" +
           Close(buttons::kButtonElement) + u"\r\n" + Close(buttons::kButtons);
}
