// QuoteCommandLineArgument.
#include "support/utilities/CommandLineQuoting.h"

std::u16string QuoteCommandLineArgument(std::u16string_view strArgument) {
    std::u16string strQuoted = u"\"";
    std::size_t uBackslashes = 0;
    for (const char16_t c : strArgument) {
        if (c == u'\\') {
            ++uBackslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped; elsewhere they
        // stand for themselves.
        const std::size_t uCount = c == u'"' ? uBackslashes * 2 + 1 : uBackslashes;
        strQuoted.append(uCount, u'\\');
        strQuoted += c;
        uBackslashes = 0;
    }
    // Backslashes before the closing quote are doubled so that it still closes.
    strQuoted.append(uBackslashes * 2, u'\\');
    strQuoted += u'"';
    return strQuoted;
}
