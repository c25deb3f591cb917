// The panel in the system language this process was started with: the property pages' names and
// texts, their translators loaded again for each application the page manager makes, the
// Drivers page's resource tree registered only while that application lives, English forced,
// and the plug-in module's pages, every text as the language's own files translate it. Each page
// is saved as a picture for a person to check that the longer languages fit.
#include "platform/user32/window_records.h"
#include "platform/win32.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"
#include "ui/cfgpanel/propsheet/HWPropPageManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "LocaleExpectations.h"
#include "testing/qt/OffscreenApplication.h"
#include "ui/cfgpanel/tests/Screenshot.h"
#include "ui_DriversConfig.h"
#include "ui_NHScannerQTModuleConfigPanel.h"
#include "ui_NHScannerQTModuleConfigPanelHWIP.h"
#include "ui_NHScannerQTModuleDocPanel.h"
#include "ui_NHScannerQTModuleImagePanel.h"

// Texts in failure messages as a person reads them.
inline void PrintTo(const QString& strText, std::ostream* pStream) {
    *pStream << '"' << strText.toStdString() << '"';
}

namespace cfgpanel_locale_tests {
namespace {

// Present exactly while the Drivers page's tree is registered.
const QString kDriversTreeFile = QStringLiteral(":/translations/krndriverconfigui_en.qm");

QString Language() {
    return QString::fromLocal8Bit(qgetenv("KRN_TEST_LANGUAGE"));
}

// What a person reads on the widgets of a tree that have names: "object.text" (label and button
// texts, group titles) and "object.toolTip".
using ShownTexts = std::map<QString, QString>;

ShownTexts TextsOf(const QWidget* pRoot) {
    ShownTexts texts;
    QList<const QWidget*> widgets{pRoot};
    for (const QWidget* pChild : pRoot->findChildren<QWidget*>()) {
        widgets.append(pChild);
    }
    for (const QWidget* pWidget : widgets) {
        const QString strName = pWidget->objectName();
        if (strName.isEmpty()) {
            continue;
        }
        if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget)) {
            texts[strName + QStringLiteral(".text")] = pLabel->text();
        } else if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
            texts[strName + QStringLiteral(".text")] = pButton->text();
        } else if (const auto* pGroup = qobject_cast<const QGroupBox*>(pWidget)) {
            texts[strName + QStringLiteral(".text")] = pGroup->title();
        }
        if (!pWidget->toolTip().isEmpty()) {
            texts[strName + QStringLiteral(".toolTip")] = pWidget->toolTip();
        }
    }
    return texts;
}

// The texts of the plug-in module's forms as they stand, before any translator is installed,
// each with its form's class, the context its translation is looked up in.
struct FormSource {
    const char* pszContext;
    QString strSource;
};

std::map<QString, FormSource> PluginFormSources() {
    std::map<QString, FormSource> sources;
    auto add = [&sources](const char* pszContext, auto ui) {
        QWidget form;
        ui.setupUi(&form);
        for (const auto& [strKey, strText] : TextsOf(&form)) {
            sources.emplace(strKey, FormSource{pszContext, strText});
        }
    };
    add("NHScannerQTModuleConfigPanel", Ui::NHScannerQTModuleConfigPanel());
    add("NHScannerQTModuleDocPanel", Ui::NHScannerQTModuleDocPanel());
    add("NHScannerQTModuleImagePanel", Ui::NHScannerQTModuleImagePanel());
    return sources;
}

// The forms as they stand, before any translator is installed.
ShownTexts SourceTexts() {
    ShownTexts texts;
    auto add = [&texts](auto ui) {
        QWidget form;
        ui.setupUi(&form);
        const ShownTexts formTexts = TextsOf(&form);
        texts.insert(formTexts.begin(), formTexts.end());
    };
    add(Ui::NHScannerQTModuleConfigPanel());
    add(Ui::NHScannerQTModuleDocPanel());
    add(Ui::NHScannerQTModuleImagePanel());
    add(Ui::NHScannerQTModuleConfigPanelHWIP());
    add(Ui::DriversConfig());
    return texts;
}

QWidget* ShownWidget(const char* pszName) {
    for (QWidget* pWidget : QApplication::allWidgets()) {
        if (pWidget->objectName() == QLatin1String(pszName)) {
            return pWidget;
        }
    }
    return nullptr;
}

QString ShownText(const char* pszName) {
    QWidget* pWidget = ShownWidget(pszName);
    if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget)) {
        return pLabel->text();
    }
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
        return pButton->text();
    }
    return QStringLiteral("<no such label>");
}

QString PageName(CHWPropPageManager& manager, int iPageIndex) {
    BSTR bstrName = nullptr;
    if (manager.GetPageName(iPageIndex, &bstrName) != 1 || bstrName == nullptr) {
        return QStringLiteral("<no name>");
    }
    const QString strName = QString::fromUtf16(bstrName);
    SysFreeString(bstrName);
    return strName;
}

class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::UseOffscreenQt();
        m_strLanguage = Language();
        ASSERT_TRUE(IsTestedLanguage(m_strLanguage)) << "KRN_TEST_LANGUAGE names no tested language";
        ASSERT_EQ(QLocale::system().name().left(2), m_strLanguage)
            << "the environment did not give the system locale: " << QLocale::system().name().toStdString();
    }

    QString m_strLanguage;
};

// A property sheet with its three pages, in a window of its own; its pages have no HAL.
class PropertySheet {
public:
    explicit PropertySheet(CHWPropPageManager& manager)
        : m_Manager(manager),
          m_hSheet(platform::CreateWindowRecord(nullptr, 0, RECT{0, 0, 2000, 1500}, true, nullptr)) {}
    ~PropertySheet() {
        Close();
        platform::DestroyWindowRecord(m_hSheet);
    }
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    bool Open() {
        for (int iPage = 0; iPage < 3; ++iPage) {
            HWND hPage = platform::CreateWindowRecord(m_hSheet, 0, RECT{10, 30, 400, 300}, false, nullptr);
            if (m_Manager.CreatePage(iPage, nullptr, hPage, nullptr, u"not a class", u"", nullptr) != 1) {
                return false;
            }
        }
        return true;
    }
    void Close() {
        while (m_Manager.OpenPageCount() > 0) {
            for (int iPage = 0; iPage < 3; ++iPage) {
                m_Manager.DestroyPage(iPage);
            }
        }
    }

private:
    CHWPropPageManager& m_Manager;
    HWND m_hSheet;
};

TEST_F(LocaleTest, PropertyPagesShowTheSystemLanguageForEveryApplicationTheManagerMakes) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the manager must make the application itself";
    CHWPropPageManager manager;
    PropertySheet sheet(manager);
    for (int iRound = 0; iRound < 2; ++iRound) {
        SCOPED_TRACE(iRound == 0 ? "first application" : "application made again");
        EXPECT_FALSE(QFile::exists(kDriversTreeFile));
        // The names come first, as a host asks for them before it makes a page.
        std::vector<QString> names;
        for (int iPage = 0; iPage < 3; ++iPage) {
            names.push_back(PageName(manager, iPage));
        }
        ASSERT_TRUE(manager.OwnsApplication());
        EXPECT_TRUE(QFile::exists(kDriversTreeFile));
        ASSERT_TRUE(sheet.Open());
        {
            // Read while the Drivers page's tree is registered: a translator reads the file in place.
            const LanguageFiles files(m_strLanguage);
            EXPECT_EQ(files.PanelFileLoaded(), HasTranslationFiles(m_strLanguage));
            EXPECT_EQ(files.DriversFileLoaded(), HasTranslationFiles(m_strLanguage));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const SourceText& name = PageNames()[i];
                EXPECT_EQ(names[i], files.Translate(name.pszContext, QString::fromUtf8(name.pszSource))) << i;
            }
            for (const SourceText& text : PropertyPageTexts()) {
                EXPECT_EQ(ShownText(text.pszObject),
                          files.Translate(text.pszContext, QString::fromUtf8(text.pszSource)))
                    << text.pszObject;
            }
            if (HasTranslationFiles(m_strLanguage) && m_strLanguage != QLatin1String("en")) {
                EXPECT_NE(names[0], QString::fromUtf8(PageNames()[0].pszSource))
                    << "the page names are translated";
            }
        }
        if (iRound == 0) {
            for (int iPage = 0; iPage < 3; ++iPage) {
                const QString strFolder = QStringLiteral(KRN_SCREENSHOT_DIR);
                QDir().mkpath(strFolder);
                EXPECT_TRUE(manager.SavePagePicture(
                    iPage,
                    strFolder +
                        QStringLiteral("/Locale_%1_PropertyPage%2.png").arg(m_strLanguage).arg(iPage)));
            }
        }
        sheet.Close();
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_FALSE(manager.OwnsApplication());
        EXPECT_FALSE(QFile::exists(kDriversTreeFile)) << "the tree goes with the application";
    }
}

TEST_F(LocaleTest, ForcedEnglishLoadsTheEnglishFilesWhateverTheSystemLanguage) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    CHWPropPageManager manager;
    manager.SetForceEnglish(true);
    PropertySheet sheet(manager);
    EXPECT_EQ(PageName(manager, 0), QStringLiteral("Device settings"));
    EXPECT_EQ(PageName(manager, 2), QStringLiteral("HW IP"));
    ASSERT_TRUE(sheet.Open());
    {
        const LanguageFiles english(QStringLiteral("en"));
        ASSERT_TRUE(english.PanelFileLoaded());
        // The English file changes a few of the forms' texts; those are what the pages show.
        const QString strSource = QStringLiteral("&Control sheet:");
        const QString strEnglish = english.Translate("NHScannerQTModuleDocPanel", strSource);
        EXPECT_NE(strEnglish, strSource);
        EXPECT_EQ(QCoreApplication::translate("NHScannerQTModuleDocPanel", "&Control sheet:"), strEnglish);
        for (const SourceText& text : PropertyPageTexts()) {
            EXPECT_EQ(ShownText(text.pszObject),
                      english.Translate(text.pszContext, QString::fromUtf8(text.pszSource)))
                << text.pszObject;
        }
    }
    sheet.Close();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// The host's application, as a Qt host makes it, with the brand font applied once the panel
// added it.
class PluginHost : public LocaleTest {
protected:
    void SetUp() override {
        LocaleTest::SetUp();
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        static int argc = 1;
        static char name[] = "ui_cfgpanel_locale_tests";
        static char* argv[] = {name, nullptr};
        m_pApplication = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        m_pModule.reset();
        m_pApplication.reset();
    }

    std::unique_ptr<QApplication> m_pApplication;
    std::unique_ptr<NHScannerQTModule> m_pModule;
};

TEST_F(PluginHost, EveryTextOfThePagesShowsAsTheLanguagesFilesTranslateIt) {
    const ShownTexts source = SourceTexts();
    const std::map<QString, FormSource> formSources = PluginFormSources();
    m_pModule = std::make_unique<NHScannerQTModule>();
    // The host sets the panel's font as the application's, by the file name the module gives.
    QFile fontFile(QStringLiteral(":/fonts/") + m_pModule->getFontFileName());
    ASSERT_TRUE(fontFile.open(QIODevice::ReadOnly));
    const QString strFamily = QRawFont(fontFile.readAll(), 12).familyName();
    ASSERT_FALSE(strFamily.isEmpty());
    QFont brandFont = QApplication::font();
    brandFont.setFamily(strFamily);
    brandFont.setBold(true);
    QApplication::setFont(brandFont);

    ShownTexts shown;
    for (QWidget* pPage :
         {m_pModule->getCfgPanelUI(0), m_pModule->getDocPanelUI(0), m_pModule->getImgPanelUI(0)}) {
        ASSERT_NE(pPage, nullptr);
        const ShownTexts pageTexts = TextsOf(pPage);
        shown.insert(pageTexts.begin(), pageTexts.end());
    }
    // Texts the forms leave empty are the code's and not compared.
    const LanguageFiles files(m_strLanguage);
    EXPECT_EQ(files.PanelFileLoaded(), HasTranslationFiles(m_strLanguage));
    std::size_t translated = 0;
    for (const auto& [strKey, strText] : shown) {
        const auto it = formSources.find(strKey);
        if (it == formSources.end() || it->second.strSource.isEmpty()) {
            continue;
        }
        const QString strExpected = files.Translate(it->second.pszContext, it->second.strSource);
        EXPECT_EQ(strText, strExpected) << strKey.toStdString();
        translated += strExpected != it->second.strSource ? 1 : 0;
    }
    if (!HasTranslationFiles(m_strLanguage)) {
        EXPECT_EQ(translated, 0u) << "a language without files shows the source texts";
    } else if (m_strLanguage == QLatin1String("en")) {
        EXPECT_GT(translated, 0u) << "the English file changes a few labels";
    } else {
        // Labels of every page are translated (which ones the translators left alike is theirs).
        EXPECT_GT(translated, source.size() / 4) << translated << " of " << source.size();
    }

    // Each page as a host's tab lays it out: at least as large as its texts ask.
    const QString strPrefix = QStringLiteral("Locale_%1_").arg(m_strLanguage);
    const std::pair<QWidget*, const char*> pages[] = {{m_pModule->getCfgPanelUI(0), "Configuration"},
                                                      {m_pModule->getDocPanelUI(0), "DocumentHandling"},
                                                      {m_pModule->getImgPanelUI(0), "Image"}};
    for (const auto& [pPage, pszName] : pages) {
        pPage->resize(pPage->size().expandedTo(pPage->sizeHint()));
        cfgpanel_tests::SaveScreenshot(pPage, strPrefix + QString::fromLatin1(pszName));
    }
}

TEST_F(PluginHost, TheBrandFontIsInTheFontDatabaseAndThePicturesAreThere) {
    m_pModule = std::make_unique<NHScannerQTModule>();
    QFile fontFile(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    ASSERT_TRUE(fontFile.open(QIODevice::ReadOnly));
    const QRawFont rawFont(fontFile.readAll(), 12);
    ASSERT_TRUE(rawFont.isValid());
    EXPECT_EQ(rawFont.weight(), QFont::Bold);
    EXPECT_TRUE(QFontDatabase().families().contains(rawFont.familyName()))
        << rawFont.familyName().toStdString();
    EXPECT_EQ(m_pModule->getFontFileName(), QStringLiteral("DejaVuSans-Bold.ttf"));

    // getImage: the index's picture at the size the pages lay out for it; 5 and 6 have none.
    const struct {
        unsigned int uIndex;
        QSize size;
    } pictures[] = {{0, {48, 28}}, {1, {32, 32}}, {2, {32, 32}}, {3, {24, 24}},
                    {4, {64, 24}}, {5, {}},       {6, {}},       {7, {48, 28}}};
    for (const auto& picture : pictures) {
        std::unique_ptr<QPixmap> pPicture(m_pModule->getImage(picture.uIndex));
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(pPicture->isNull(), picture.size.isEmpty()) << picture.uIndex;
        if (!picture.size.isEmpty()) {
            EXPECT_EQ(pPicture->size(), picture.size) << picture.uIndex;
        }
    }
    // Every picture of the tree, side by side four times as large, for a person to look at.
    const QStringList names = QDir(QStringLiteral(":/images")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names.size(), 15);
    std::vector<QPixmap> tree;
    int iWidth = 8;
    int iHeight = 0;
    for (const QString& strName : names) {
        tree.emplace_back(QStringLiteral(":/images/") + strName);
        EXPECT_FALSE(tree.back().isNull()) << strName.toStdString();
        iWidth += tree.back().width() * 4 + 8;
        iHeight = std::max(iHeight, tree.back().height() * 4 + 16);
    }
    QPixmap sheet(iWidth, iHeight);
    sheet.fill(QColor(0xE0, 0xE0, 0xE0));
    {
        QPainter painter(&sheet);
        int x = 8;
        for (const QPixmap& picture : tree) {
            painter.drawPixmap(QRect(x, 8, picture.width() * 4, picture.height() * 4), picture);
            x += picture.width() * 4 + 8;
        }
    }
    QLabel art;
    art.setPixmap(sheet);
    art.resize(sheet.size());
    cfgpanel_tests::SaveScreenshot(&art, QStringLiteral("Locale_%1_Pictures").arg(m_strLanguage));
}

} // namespace
} // namespace cfgpanel_locale_tests
