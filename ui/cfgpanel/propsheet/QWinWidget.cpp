// QWinWidget: its window record under the host's window, following the record's changes, and its size on
// show.
#include "ui/cfgpanel/propsheet/QWinWidget.h"

#include "platform/user32/window_records.h"

#include <QShowEvent>

QWinWidget::QWinWidget(HWND hParentWnd, QObject* pParent, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), m_hParentWnd(hParentWnd) {
    // A QObject parent only ties lifetimes; the widget's window parent is the host's window.
    if (pParent != nullptr) {
        QObject::setParent(pParent);
    }
    m_hRecord = platform::CreateWindowRecord(hParentWnd, 0, RECT{0, 0, 0, 0}, false, nullptr);
    if (m_hRecord != nullptr) {
        platform::SetWindowRecordListener(m_hRecord, &QWinWidget::OnRecordChanged, this);
    }
}

QWinWidget::~QWinWidget() {
    if (m_hRecord != nullptr) {
        platform::DestroyWindowRecord(m_hRecord);
    }
}

void QWinWidget::showEvent(QShowEvent* pEvent) {
    QWidget::showEvent(pEvent);
    // Without a size of its own the widget takes that of its page, whose children are shown by now.
    if (!testAttribute(Qt::WA_Resized)) {
        adjustSize();
    }
    SizeRecord();
    FollowRecord();
}

void QWinWidget::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    SizeRecord();
}

void QWinWidget::OnRecordChanged(void* pContext, HWND) {
    static_cast<QWinWidget*>(pContext)->FollowRecord();
}

void QWinWidget::SizeRecord() {
    if (m_hRecord == nullptr || m_bSyncing) {
        return;
    }
    m_bSyncing = true;
    SetWindowPos(m_hRecord, nullptr, 0, 0, width(), height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (isVisible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    m_bSyncing = false;
}

void QWinWidget::FollowRecord() {
    RECT rect{};
    if (m_hRecord == nullptr || m_bSyncing || !GetWindowRect(m_hRecord, &rect)) {
        return;
    }
    m_bSyncing = true;
    move(rect.left, rect.top);
    const QSize recordSize(rect.right - rect.left, rect.bottom - rect.top);
    if (recordSize != size() && !recordSize.isEmpty()) {
        resize(recordSize);
    }
    m_bSyncing = false;
}
