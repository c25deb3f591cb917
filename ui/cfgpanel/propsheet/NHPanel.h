// NHPanel: the widget a page of the plug-in mode lives on; it tells the host when it is shown,
// hidden or resized.
#pragma once

#include <QWidget>

class NHPanel : public QWidget {
    Q_OBJECT

public:
    explicit NHPanel(QWidget* pParent);

signals:
    void shown();
    void hidden();
    void resized();
    void viewChanged(bool _bIsDisplayed);

protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
};
