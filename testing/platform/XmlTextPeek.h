// Looks into the driver's answer texts the way a test reads them: the text of an element (a CDATA
// section taken off), and the Value element of a setting in a settings document, its text and its
// attributes. Plain text searches: the first occurrence counts.
#pragma once

#include <string>
#include <utility>

namespace test_xml_peek {

// Empty when the element is not there.
inline std::u16string ElementText(const std::u16string& text, const std::u16string& name) {
    const std::u16string open = u"<" + name + u">";
    const std::size_t start = text.find(open);
    const std::size_t end = start == std::u16string::npos ? start : text.find(u"</" + name + u">", start);
    if (end == std::u16string::npos) {
        return {};
    }
    std::u16string inner = text.substr(start + open.size(), end - start - open.size());
    if (inner.rfind(u"<![CDATA[", 0) == 0 && inner.size() >= 12) {
        inner = inner.substr(9, inner.size() - 12);
    }
    return inner;
}

// Where the setting's Value element starts, and where its text starts and ends; all npos when the
// setting or its value is not there.
struct ValueSpan {
    std::size_t tag = std::u16string::npos;
    std::size_t start = std::u16string::npos;
    std::size_t end = std::u16string::npos;
};

inline ValueSpan FindSettingValue(const std::u16string& text, const std::u16string& setting) {
    const std::size_t element = text.find(u"<" + setting + u">");
    const std::size_t tag = element == std::u16string::npos ? element : text.find(u"<Value", element);
    const std::size_t close = tag == std::u16string::npos ? tag : text.find(u'>', tag);
    const std::size_t end = close == std::u16string::npos ? close : text.find(u"</Value>", close);
    if (end == std::u16string::npos) {
        return {};
    }
    return {tag, close + 1, end};
}

inline std::u16string SettingValue(const std::u16string& text, const std::u16string& setting) {
    const ValueSpan span = FindSettingValue(text, setting);
    return span.end == std::u16string::npos ? std::u16string()
                                            : text.substr(span.start, span.end - span.start);
}

// The text unchanged when the setting has no value element.
inline std::u16string WithSettingValue(std::u16string text, const std::u16string& setting,
                                       const std::u16string& value) {
    const ValueSpan span = FindSettingValue(text, setting);
    return span.end == std::u16string::npos ? text : text.replace(span.start, span.end - span.start, value);
}

inline std::u16string SettingAttribute(const std::u16string& text, const std::u16string& setting,
                                       const std::u16string& name) {
    const ValueSpan span = FindSettingValue(text, setting);
    if (span.end == std::u16string::npos) {
        return {};
    }
    const std::u16string tag = text.substr(span.tag, span.start - span.tag);
    const std::size_t at = tag.find(u" " + name + u"=\"");
    if (at == std::u16string::npos) {
        return {};
    }
    const std::size_t begin = at + name.size() + 3;
    return tag.substr(begin, tag.find(u'"', begin) - begin);
}

} // namespace test_xml_peek
