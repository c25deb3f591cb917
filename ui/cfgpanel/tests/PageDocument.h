// A settings document edited for one test of a page: the fake HAL hands it out in place of its
// own, so that a fill sees the variant (units, sensors on, long documents, WIA mode, odd ranges).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace cfgpanel_tests {

class PageDocument {
public:
    explicit PageDocument(const std::u16string& strDocument);

    // The group's value with this text becomes the only current one.
    PageDocument& Current(const std::u16string& strGroupXPath, const std::u16string& strValue);
    // Every match gets the attribute, or its text.
    PageDocument& Attribute(const std::u16string& strXPath, const std::u16string& strName,
                            const std::u16string& strValue);
    PageDocument& Text(const std::u16string& strXPath, const std::u16string& strText);
    // Every match goes.
    PageDocument& Remove(const std::u16string& strXPath);
    PageDocument& RemoveAttribute(const std::u16string& strXPath, const std::u16string& strName);
    // A new element under the first match, with attributes.
    PageDocument& Add(const std::u16string& strParentXPath, const std::u16string& strName,
                      std::initializer_list<std::pair<std::u16string, std::u16string>> attributes);

    std::u16string Xml();

private:
    MSXML6StoreSTL m_Store;
};

// Where the feeder's settings stand in the built-in documents.
inline const std::u16string kSetMonoStream =
    settings_paths::Anywhere(settings_paths::kFeeder) + u"/.//" +
    settings_paths::ItemNamed(settings_paths::kImageSourceName) + u"[@IsSet='true']/.//" +
    settings_paths::ItemNamed(settings_paths::kStreamName) + u"[@IsSet='true']";
// A setting anywhere in the document, and the choices of an enumerated one.
inline std::u16string AnySetting(std::u16string_view setting) {
    return settings_paths::Anywhere(setting);
}
inline std::u16string AnyChoices(std::u16string_view setting) {
    return settings_paths::Anywhere(setting) + u"/Enum/Value";
}
std::u16string SensorPath(std::u16string_view type);

} // namespace cfgpanel_tests
