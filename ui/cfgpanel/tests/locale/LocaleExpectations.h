// What a person reading the panel in each tested language must see: the three page names and a
// few texts of every page, found by their objects' names. A language without translation files
// (ja) sees the source texts; English sees them too, but for the document page's three action
// labels.
#pragma once

#include <QString>

#include <vector>

namespace cfgpanel_locale_tests {

struct PageText {
    const char* pszObject;
    const char* pszText; // UTF-8
};

struct LanguageTexts {
    const char* pszLanguage;
    // Device settings, Driver settings, HW IP.
    const char* pageNames[3];
    // Labels of the property-sheet pages (device settings, driver settings, HW IP).
    std::vector<PageText> propertyPageTexts;
    // Labels of the plug-in module's pages (configuration, document handling, image).
    std::vector<PageText> pluginPageTexts;
};

// Null for a language the table does not know.
const LanguageTexts* TextsFor(const QString& strLanguage);

// The document page's labels that the English panel file changes, with their English texts.
const std::vector<PageText>& EnglishChangedLabels();

} // namespace cfgpanel_locale_tests
