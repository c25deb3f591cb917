// CNoMessageDispatchScope, the wait for one device request, and the message turn between commands.
#include "lld/device/access/DeviceWait.h"

#include "platform/win32.h"
#include "support/utilities/MessageWait.h"

namespace {

thread_local int t_iNoDispatchDepth = 0;

} // namespace

CNoMessageDispatchScope::CNoMessageDispatchScope() {
    ++t_iNoDispatchDepth;
}

CNoMessageDispatchScope::~CNoMessageDispatchScope() {
    --t_iNoDispatchDepth;
}

DWORD WaitForDeviceRequest(HANDLE hEvent, DWORD dwTimeout) {
    if (t_iNoDispatchDepth > 0) {
        return WaitForSingleObject(hEvent, dwTimeout);
    }
    return WaitWithMessageLoop(hEvent, dwTimeout);
}

void DispatchMessagesBetweenCommands() {
    if (t_iNoDispatchDepth > 0) {
        return;
    }
    DispatchQueuedMessages();
}
