#include "lld/core/surface/ButtonsXml.h"

#include "platform/text/format.h"

std::u16string ComposeButtonsXml(int iButton, BYTE byPending) {
    const bool bLong = byPending == BUTTON_PRESS_LONG && iButton >= 2;
    return platform::FormatWide(u"<Buttons>\r\n"
                                u"<Button ID=\"%d\">\r\n"
                                u"<Event Function=\"0\">%s</Event>\r\n"
                                u"<XPath><![CDATA[/Scanner/Buttons/List/Item[@ID=\"Button%d\"]]]></XPath>\r\n"
                                u"</Button>\r\n"
                                u"</Buttons>",
                                iButton, bLong ? u"Long" : u"Short", iButton);
}
