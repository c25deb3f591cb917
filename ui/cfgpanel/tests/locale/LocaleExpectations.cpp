// The tested languages and which have translation files, the sampled source texts, and a text
// translated through the driver's files and then the panel's.
#include "LocaleExpectations.h"

#include <QLatin1String>

namespace cfgpanel_locale_tests {
namespace {

// The order matters: LocaleTest compares the name of page i with entry i. The object strings here
// are only labels, not widget names.
const std::vector<SourceText> kPageNames = {
    {"page 0", "Global", "Device settings"},
    {"page 1", "Global", "Driver settings"},
    {"page 2", "NHScannerQTModule", "HW IP"},
};

// Here pszObject is a real widget name, by which LocaleTest finds the label or button whose text
// it compares.
const std::vector<SourceText> kPropertyPageTexts = {
    {"m_lblScnrCfgFwVersionHdr", "NHScannerQTModuleConfigPanel", "Firmware version:"},
    {"m_chkDriversLock", "DriversConfig", "Lock settings"},
    {"m_chkDriverHWIP_Despeckle", "NHScannerQTModuleConfigPanelHWIP", "Despeckle"},
};

struct TestedLanguage {
    const char* pszLanguage;
    bool bHasFiles;
};

// "ja" is tested but has no files, so it covers the fallback to source texts; a language absent
// from this table is not tested at all.
constexpr TestedLanguage kLanguages[] = {{"de", true}, {"pt", true}, {"fr", true},
                                         {"ru", true}, {"en", true}, {"ja", false}};

const TestedLanguage* Find(const QString& strLanguage) {
    for (const TestedLanguage& language : kLanguages) {
        if (strLanguage == QLatin1String(language.pszLanguage)) {
            return &language;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<SourceText>& PageNames() {
    return kPageNames;
}

const std::vector<SourceText>& PropertyPageTexts() {
    return kPropertyPageTexts;
}

bool IsTestedLanguage(const QString& strLanguage) {
    return Find(strLanguage) != nullptr;
}

// False both for "ja" and for a language the table lacks; IsTestedLanguage tells the two apart.
bool HasTranslationFiles(const QString& strLanguage) {
    const TestedLanguage* pLanguage = Find(strLanguage);
    return pLanguage != nullptr && pLanguage->bHasFiles;
}

// A failed load is recorded, not treated as an error, so the object stays usable for a language
// without files. QTranslator adds the .qm suffix itself when the bare name isn't found.
LanguageFiles::LanguageFiles(const QString& strLanguage)
    : m_pPanel(std::make_unique<QTranslator>()), m_pDrivers(std::make_unique<QTranslator>()) {
    m_bPanel = m_pPanel->load(QStringLiteral(":/translations/scannerzp_") + strLanguage);
    m_bDrivers = m_pDrivers->load(QStringLiteral(":/translations/krndriverconfigui_") + strLanguage);
}

QString LanguageFiles::Translate(const char* pszContext, const QString& strSource) const {
    // The UTF-8 bytes need a named owner, since constData() is used in each pass of the loop.
    const QByteArray source = strSource.toUtf8();
    for (const QTranslator* pTranslator : {m_pDrivers.get(), m_pPanel.get()}) {
        const QString strTranslation = pTranslator->translate(pszContext, source.constData());
        // An empty result means this file has no entry, so the next one is asked. For "ja" both
        // come back empty and the source is returned.
        if (!strTranslation.isEmpty()) {
            return strTranslation;
        }
    }
    return strSource;
}

} // namespace cfgpanel_locale_tests
