// Parsing a console-session display name into its class identifier.
#include "platform/ole32/moniker_display_name.h"

#include <string>

#include "platform/text/text_helpers.h"

namespace platform {
namespace {

// Takes prefix off the front of text when it stands there, in any letter case.
bool TakePrefix(std::u16string_view& text, std::u16string_view prefix) {
    if (!StartsWithNoCase(text, prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// The class moniker's part after "clsid:": the identifier, braced or not, with an optional ":".
std::optional<CLSID> ParseClassPart(std::u16string_view text) {
    if (!text.empty() && text.back() == u':') {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == u'{') {
        return ParseGuid(text);
    }
    std::u16string braced;
    braced.reserve(text.size() + 2);
    braced += u'{';
    braced += text;
    braced += u'}';
    return ParseGuid(braced);
}

} // namespace

std::optional<CLSID> ParseConsoleSessionClassName(std::u16string_view displayName) {
    std::u16string_view rest = displayName;
    if (!TakePrefix(rest, u"Session:")) {
        return std::nullopt;
    }
    // The console by name, or by its session number; this host has no other session.
    if (!TakePrefix(rest, u"Console") && !TakePrefix(rest, u"0")) {
        return std::nullopt;
    }
    if (!TakePrefix(rest, u"!clsid:")) {
        return std::nullopt;
    }
    return ParseClassPart(rest);
}

} // namespace platform
