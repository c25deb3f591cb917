// PanelWindow: the header with its logo and name under the module's style, and a tab for each page.
#include "tools/standins/pluginhost/PanelWindow.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "tools/standins/pluginhost/PanelModule.h"

namespace pluginhost {
namespace {

// The module's logo picture.
constexpr unsigned kLogoImage = 4;

// The header: the module's style block under the header's own selector, since the module gives
// the declarations without one for its host to place.
QFrame* MakeHeader(PanelModule& module, QWidget* pParent) {
    auto* pHeader = new QFrame(pParent);
    pHeader->setObjectName(QStringLiteral("panelHeader"));
    pHeader->setStyleSheet(QStringLiteral("QFrame#panelHeader ") + module.Scanner().getStyleSheet());
    auto* pLayout = new QHBoxLayout(pHeader);
    pLayout->setContentsMargins(48, 8, 12, 8);
    // The display name comes from the registry: shown as its characters, never as markup.
    auto* pTitle = new QLabel(pHeader);
    pTitle->setTextFormat(Qt::PlainText);
    pTitle->setText(module.Scanner().getDisplayName());
    QFont title = pTitle->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    pTitle->setFont(title);
    pTitle->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    pLayout->addWidget(pTitle);
    pLayout->addStretch(1);
    const std::unique_ptr<QPixmap> logo(module.Base().getImage(kLogoImage));
    if (logo != nullptr && !logo->isNull()) {
        auto* pLogo = new QLabel(pHeader);
        pLogo->setPixmap(*logo);
        pLogo->setStyleSheet(QStringLiteral("background: transparent;"));
        pLayout->addWidget(pLogo);
    }
    return pHeader;
}

} // namespace

PanelWindow::PanelWindow(PanelModule& module) {
    setWindowTitle(module.Scanner().getDisplayName());
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(MakeHeader(module, this));
    m_pTabs = new QTabWidget(this);
    pLayout->addWidget(m_pTabs, 1);
    // The module gives every page the same tab name, its model's; the host tells its pages apart.
    AddPage(QStringLiteral("configuration"), module.ConfigurationPages().getCfgPanelUI(0),
            QStringLiteral("&Configuration"));
    AddPage(QStringLiteral("document"), module.DocumentPages().getDocPanelUI(0),
            QStringLiteral("&Document Handling"));
    AddPage(QStringLiteral("image"), module.ImagePages().getImgPanelUI(0), QStringLiteral("&Image"));
}

PanelWindow::~PanelWindow() {
    for (const Page& page : m_Pages) {
        page.pWidget->hide();
        page.pWidget->setParent(page.pHome);
    }
}

void PanelWindow::AddPage(const QString& kind, QWidget* pWidget, const QString& tabName) {
    if (pWidget == nullptr) {
        return;
    }
    m_Pages.push_back(Page{kind, pWidget, pWidget->parentWidget()});
    m_pTabs->addTab(pWidget, tabName);
}

void PanelWindow::ShowPage(int iPage) {
    m_pTabs->setCurrentIndex(iPage);
}

bool PanelWindow::SavePicture(int iPage, const QString& file) {
    ShowPage(iPage);
    QApplication::processEvents();
    return grab().save(file, "PNG");
}

std::vector<std::string> PanelWindow::LabelTexts() const {
    std::vector<std::string> lines;
    for (const Page& page : m_Pages) {
        for (const QLabel* pLabel : page.pWidget->findChildren<QLabel*>()) {
            if (!pLabel->objectName().isEmpty() && !pLabel->text().isEmpty()) {
                lines.push_back((page.kind + QLatin1Char(' ') + pLabel->objectName() + QLatin1Char(' ') +
                                 pLabel->text().simplified())
                                    .toStdString());
            }
        }
    }
    return lines;
}

std::vector<std::string> PanelWindow::TabTexts() const {
    std::vector<std::string> lines;
    for (int i = 0; i < m_pTabs->count(); ++i) {
        lines.push_back(
            ("tab " + m_Pages[static_cast<size_t>(i)].kind + QLatin1Char(' ') + m_pTabs->tabText(i))
                .toStdString());
    }
    return lines;
}

} // namespace pluginhost
