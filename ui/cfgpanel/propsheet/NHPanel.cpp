// NHPanel: its show, hide and resize signals.
#include "ui/cfgpanel/propsheet/NHPanel.h"

NHPanel::NHPanel(QWidget* pParent) : QWidget(pParent, Qt::WindowFlags()) {}

void NHPanel::showEvent(QShowEvent* pEvent) {
    // The base handler runs first; shown and then viewChanged(true) follow, the same order in
    // which hideEvent emits hidden and viewChanged(false).
    QWidget::showEvent(pEvent);
    emit shown();
    emit viewChanged(true);
}

void NHPanel::hideEvent(QHideEvent*) {
    emit hidden();
    emit viewChanged(false);
}

void NHPanel::resizeEvent(QResizeEvent*) {
    emit resized();
}
