// QWinWidget: a Qt widget that stands inside a window of a host without Qt. It is a window record
// child of the host's window (at the origin, as large as the widget), and it follows that record:
// where the host or the page manager moves the record, the Qt window goes.
#pragma once

#include <QWidget>

#include "platform/winapi/types.h"

class QWinWidget : public QWidget {
    Q_OBJECT

public:
    explicit QWinWidget(HWND hParentWnd, QObject* pParent = nullptr, Qt::WindowFlags flags = {});
    ~QWinWidget() override;

    // The host's window this widget stands in.
    HWND parentWindow() const { return m_hParentWnd; }
    // The widget's own window record, child of the host's window.
    HWND windowRecord() const { return m_hRecord; }

protected:
    void showEvent(QShowEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    static void OnRecordChanged(void* pContext, HWND hWindow);
    // The record takes the widget's size and showing.
    void SizeRecord();
    // The Qt window takes the record's place on the screen.
    void FollowRecord();

    HWND m_hParentWnd = nullptr;
    HWND m_hRecord = nullptr;
    bool m_bSyncing = false;
};
