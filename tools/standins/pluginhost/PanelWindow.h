// The host's window round the panel module's pages: a header drawn under the module's style sheet
// with its logo and display name, and one tab for each page the module gives (configuration,
// document handling, image) under the page's name (the module names every page after its model). The host
// takes each page from the module's own panel and gives it back before the window goes, so the module deletes
// its pages itself when it is unloaded.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QTabWidget;

namespace pluginhost {

class PanelModule;

class PanelWindow : public QWidget {
public:
    explicit PanelWindow(PanelModule& module);
    ~PanelWindow() override;

    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    // "configuration", "document", "image".
    const QString& PageKind(int iPage) const { return m_Pages[iPage].kind; }
    void ShowPage(int iPage);
    // The window with that page shown, as a PNG file; false when it cannot be written.
    bool SavePicture(int iPage, const QString& file);
    // "<kind> <objectName> <text>" for every named label of every page that shows a text.
    std::vector<std::string> LabelTexts() const;
    // "tab <kind> <text>" for every tab.
    std::vector<std::string> TabTexts() const;

private:
    struct Page {
        QString kind;
        QWidget* pWidget = nullptr;
        QWidget* pHome = nullptr;
    };

    void AddPage(const QString& kind, QWidget* pWidget, const QString& tabName);

    QTabWidget* m_pTabs = nullptr;
    std::vector<Page> m_Pages;
};

} // namespace pluginhost
