// NHFrame: raised on a mouse press.
#include "ui/cfgpanel/propsheet/NHFrame.h"

NHFrame::NHFrame(QWidget* pParent) : QFrame(pParent) {}

void NHFrame::mousePressEvent(QMouseEvent* pEvent) {
    QWidget::mousePressEvent(pEvent);
    raise();
}
