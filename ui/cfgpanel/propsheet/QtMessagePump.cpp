// CQtMessagePump: the pump hook that runs Qt's events, set by its first user and cleared by its last.
#include "ui/cfgpanel/propsheet/QtMessagePump.h"

#include <QCoreApplication>

#include "platform/user32/messages.h"

namespace {

int g_iHolders = 0;

void ProcessQtEvents(void*) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void CQtMessagePump::Acquire() {
    if (g_iHolders++ == 0) {
        platform::SetMessagePumpHook(ProcessQtEvents, nullptr);
    }
}

void CQtMessagePump::Release() {
    if (g_iHolders > 0 && --g_iHolders == 0) {
        platform::SetMessagePumpHook(nullptr, nullptr);
    }
}
