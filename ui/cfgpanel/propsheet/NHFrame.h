// NHFrame: a frame that comes to the front of its siblings when it is clicked.
#pragma once

#include <QFrame>

class NHFrame : public QFrame {
    Q_OBJECT

public:
    explicit NHFrame(QWidget* pParent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
};
