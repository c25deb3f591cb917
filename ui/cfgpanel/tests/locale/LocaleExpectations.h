// What a person reading the panel in each tested language must see, found through the panel's
// own translation files: a text of a form or of the code shows as the language's files translate
// it, and as its source where they do not. A language without files (ja) sees the source texts.
#pragma once

#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace cfgpanel_locale_tests {

// A text the panel shows: the object that shows it, the translation context (the form's class,
// or the code's context) and the source text.
struct SourceText {
    const char* pszObject;
    const char* pszContext;
    const char* pszSource;
};

// The page names (Device settings, Driver settings, HW IP), by the context the page manager
// translates them in.
const std::vector<SourceText>& PageNames();
// A few labels of each property page (device settings, driver settings, HW IP).
const std::vector<SourceText>& PropertyPageTexts();

// Whether the test knows the language, and whether the panel ships translation files for it.
bool IsTestedLanguage(const QString& strLanguage);
bool HasTranslationFiles(const QString& strLanguage);

// The language's files as the build compiled them into the panel's resources: the panel's and
// the Drivers page's (the latter is there only while the page manager's application lives).
class LanguageFiles {
public:
    explicit LanguageFiles(const QString& strLanguage);

    bool PanelFileLoaded() const { return m_bPanel; }
    bool DriversFileLoaded() const { return m_bDrivers; }
    // The translation the files give, the Drivers page's file first as the page manager installs
    // it last; the source itself when neither translates it.
    QString Translate(const char* pszContext, const QString& strSource) const;

private:
    std::unique_ptr<QTranslator> m_pPanel;
    std::unique_ptr<QTranslator> m_pDrivers;
    bool m_bPanel = false;
    bool m_bDrivers = false;
};

} // namespace cfgpanel_locale_tests
